// "Go to...": every input form, and every kind of bad input with the message that says why.
#include "engine/go_to_target.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "drive/part_list.h"
#include "fs/boot_sector_builder.h"
#include "fs/volume_descs.h"

namespace quarvel::testing {
namespace {

// One table of inputs is parsed against two partitions, two volumes and a map whose last sector is
// kLast; each case names the expected sector, or -1, and the exact text.
TEST(GoToTarget, EveryInputFormAndEveryKindOfBadInput) {
  // Partitions #1 at 2,048 and #2 at 6,144; the second holds a volume named "sdb2".
  TPartList parts;
  const std::array<uint8_t, 512> zero{};
  parts.Add_PartItem(false, false, 0x01, 2048, 4096, false, zero.data(), nullptr, 0, "", "", "");
  parts.Add_PartItem(false, false, 0x06, 6144, 16384, false, zero.data(), nullptr, 0, "", "", "");
  TVolumeDescs volumes;
  const SectorBytes boot = Fat16_Boot().Bytes();
  // The volume starting at 6,144 is found by name regardless of case and with or without the
  // trailing colon, as the inputs "sdb2" and "SDB2:" show.
  auto named = std::make_unique<TVolumeDesc>(nullptr, 6144, boot.data());
  named->DriveLetter = "sdb2:";
  volumes.Add(std::move(named));
  auto unnamed = std::make_unique<TVolumeDesc>(nullptr, 2048, boot.data());
  // The unnamed volume's "?:" is not accepted as a name: that input gets the generic refusal.
  unnamed->DriveLetter = "?:";
  volumes.Add(std::move(unnamed));
  // One below 196,608, so "0X30000" parses to exactly one sector too many and is refused.
  constexpr int64_t kLast = 196607;

  // Byte sizes become sectors of 512 bytes: "3 MiB" is 3,145,728 bytes, and 3,145,728 / 512 =
  // 6,144.
  const struct {
    const char* input;
    int64_t sector;  // -1: refused
    const char* text;
  } cases[] = {
      {"12345", 12345, "Sector 12,345"},
      {"  0  ", 0, "Sector 0"},
      {"12,345", 12345, "Sector 12,345"},
      {"0x1F", 31, "Sector 31"},
      {"0X30000", 196608, "Sector 196,608 lies past the last sector 196,607 of the map."},
      {"4K", 8, "Sector 8 (byte 4,096)"},
      {"3m", 6144, "Sector 6,144 (byte 3,145,728)"},
      {"3 MiB", 6144, "Sector 6,144 (byte 3,145,728)"},
      {"1KB", 2, "Sector 2 (byte 1,024)"},
      {"0x10k", 32, "Sector 32 (byte 16,384)"},
      {"1G", -1,
       "Sector 2,097,152 (byte 1,073,741,824) lies past the last sector 196,607 of the map."},
      {"9999999T", -1, "\"9999999T\" lies past the end of the map."},
      {"#2", 6144, "Partition #2 at sector 6,144"},
      {"# 1", 2048, "Partition #1 at sector 2,048"},
      {"#3", -1, "There is no partition #3 on this drive."},
      {"#x", -1, "\"#x\" is no partition number."},
      {"sdb2", 6144, "Volume sdb2 at sector 6,144"},
      {"SDB2:", 6144, "Volume sdb2 at sector 6,144"},
      {"?:", -1, "\"?:\" is no sector number, partition (#2) or volume name of this drive."},
      {"", -1, "Enter a sector number, a partition (#2) or a volume name."},
      {"-5", -1, "\"-5\" is no sector number, partition (#2) or volume name of this drive."},
      {"1.5M", -1, "\"1.5M\" is no sector number, partition (#2) or volume name of this drive."},
      {",5", -1, "\",5\" is no sector number, partition (#2) or volume name of this drive."},
      {"99999999999999999999", -1,
       "\"99999999999999999999\" is no sector number, partition (#2) or volume name of this "
       "drive."},
      {"K", -1, "\"K\" is no sector number, partition (#2) or volume name of this drive."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    // Null partition and volume lists are allowed, as the checks after the loop show.
    const TGoToTarget t = Parse_Go_To(c.input, &parts, &volumes, kLast);
    // A parsed sector past kLast still names its sector in the text but is not Ok.
    EXPECT_EQ(t.Ok, c.sector >= 0 && c.sector <= kLast);
    // Every refused result carries Sector -1, whatever the input parsed to.
    EXPECT_EQ(t.Sector, t.Ok ? c.sector : -1);
    EXPECT_EQ(t.Text, c.text);
  }
  // Without partitions or volumes.
  EXPECT_EQ(Parse_Go_To("#1", nullptr, nullptr, kLast).Text, "This drive has no partitions.");
  // With no volume list a name cannot be looked up, so a name accepted above is refused here.
  EXPECT_FALSE(Parse_Go_To("sdb2", nullptr, nullptr, kLast).Ok);
}

}  // namespace
}  // namespace quarvel::testing
