// Partition items and lists on their own: description texts, links between the items of disks
// and volumes, the detail text, and the names the descriptions are made of.
#include "drive/part_item.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "drive/gpt_names.h"
#include "drive/part_list.h"
#include "drive/partition_types.h"
#include "drive/sector_digest.h"
#include "fixtures/memory_drive.h"
#include "fixtures/partition_builder.h"
#include "foundation/exceptions.h"
#include "foundation/info_markup.h"

namespace quarvel::testing {
namespace {

// The boot sector given to every helper-made item. Its MD5 is the bf619eac... value checked in the
// tests below.
const std::array<uint8_t, 512> kZeroSector{};

// A list of one disk's items plus the items of volumes, linked as the drive list links them.
struct TItems {
  // Disk holds one disk's items and Volumes the volume items. Add_Mapping links items across the
  // two lists.
  TPartList Disk;
  TPartList Volumes;

  // Adds an item of type 0x07 with drive number 128 and letter "DISK0". The list owns it, and the
  // raw pointer stays valid while the list lives.
  TPartItem* Partition(int64_t start, int64_t sectors, const std::string& desc,
                       TLowLevelDrive* drive = nullptr) {
    return Disk.Add_PartItem(false, false, 0x07, start, sectors, false, kZeroSector.data(), drive,
                             128, "DISK0", desc, "");
  }
  TPartItem* Volume(const std::string& letter, int64_t sectors, TLowLevelDrive* drive) {
    // The letter serves as both drive letter and description, with drive number 3.
    return Volumes.Add_PartItem(true, false, 0, 0, sectors, false, kZeroSector.data(), drive, 3,
                                letter, letter, "");
  }
};

TEST(TPartItem, PositionTexts) {
  TMemoryDrive plain(std::vector<uint8_t>(512));
  TMemoryDrive large(std::vector<uint8_t>(512));
  // At 4096-byte physical sectors the figures in Info() get the "_T_" suffix.
  large.Set_PhysicalBytesPerSector(4096);
  const struct {
    TLowLevelDrive* drive;
    bool logical;
    int32_t number;
    const char* info;
    const char* partition;
    const char* info2;
  } cases[] = {
      {&plain, false, 2, "DISK0#2 sector 2,048 (204,800 sectors)", "DISK0#2", "DISK0#2"},
      {&large, false, 2, "DISK0#2 sector 2,048_T_ (204,800_T_ sectors)", "DISK0#2", "DISK0#2"},
      {&plain, false, 0, "DISK0#0 sector 2,048 (204,800 sectors)", "DISK0#FREE", "DISK0#FREE"},
      {&plain, true, 1, "DISK0#1 sector 2,048 (204,800 sectors)", "???", "DISK0"},
      {nullptr, false, 3, "DISK0#3 sector 2,048 (204,800 sectors)", "DISK0#3", "DISK0#3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.info);
    TPartItem item;
    item.Drive = c.drive;
    item.Logical = c.logical;
    item.PartitionNumber = c.number;
    item.DriveLetter = "DISK0";
    item.StartSector = 2048;
    item.Sectors = 204800;
    EXPECT_EQ(item.Info(), c.info);
    EXPECT_EQ(item.Physical_Drive_Partition(), c.partition);
    EXPECT_EQ(item.Info2(), c.info2);
  }
}

TEST(TPartItem, DescriptionTexts) {
  const struct {
    const char* desc;
    const char* part_info;
    const char* shortened;
  } cases[] = {
      {"1st partition (NTFS) 466 GB", "1st partition (NTFS)", "1st partition (NTFS)"},
      {"2nd GPT partition (EFI System partition) 1.82 TB",
       "2nd GPT partition (EFI System partition)", "2nd GPT part (EFI System partition)"},
      {"3rd partition (FAT16) 1,024 B", "3rd partition (FAT16)", "3rd partition (FAT16)"},
      {"1st ext. partition (OS/2 Boot Manager, hidden FAT16) 12.3 MB",
       "1st ext. partition (OS/2 Boot Manager, hidden FAT16)",
       "1st ext. partition (OS/2 Boot Manager, hidden FAT16)"},
      {"1st GPT partition () 20.0 MB", "1st GPT partition ()", "1st GPT part ()"},
      {"Unused disk space", "Unused disk space", "Unused disk space"},
  };
  // Part_Info drops what follows the last closing parenthesis. "Unused disk space" has none and
  // stays whole. Desc_Shortened also turns "GPT partition" into "GPT part".
  for (const auto& c : cases) {
    TPartItem item;
    item.Desc = c.desc;
    EXPECT_EQ(item.Part_Info(), c.part_info);
    EXPECT_EQ(item.Desc_Shortened(), c.shortened);
  }
}

TEST(TPartItem, TypeAndCapacityTexts) {
  TPartItem item;
  item.PartitionType = 0x0C;
  item.Sectors = 976773168;
  EXPECT_EQ(item.Physical_Partition_Type(), 0x0C);
  // The type name is followed by the decimal value, 0x0C giving "(12)". The capacity is the same
  // 466 GB as in the drive tests for 976,773,168 sectors.
  EXPECT_EQ(item.Physical_Partition_Type_AsString(), "FAT32 LBA (12)");
  EXPECT_EQ(item.Get_Capacity_AsString(), "466 GB");
  item.Extended = true;
  item.PartitionType = 0x83;
  // An extended item gets the "Ext. " prefix.
  EXPECT_EQ(item.Physical_Partition_Type_AsString(), "Ext. Linux (131)");
  item.Logical = true;
  // Asking a logical item for its physical type fails an assertion.
  EXPECT_THROW(item.Physical_Partition_Type(), EAssertionFailed);
}

TEST(TPartItem, UnmappedAndAmbiguousTexts) {
  TItems items;
  TPartItem* part = items.Partition(2048, 100, "1st partition (NTFS) 50.0 KB");
  for (const std::string& text :
       {part->Mapped_Drive(), part->Mapped_PartitionNumber(), part->Mapped_StartSector(),
        part->Mapped_Sectors(), part->Mapped_Capacity(), part->Info_Mappings()})
    EXPECT_EQ(text, "?");
  EXPECT_EQ(part->Info_Mappings2(), "DISK0#1 => (none)");
  EXPECT_FALSE(part->Has_Mappings());
  // The ambiguity mark doubles the question mark and puts "*" before Info_Mappings2.
  part->Ambigous = true;
  for (const std::string& text :
       {part->Mapped_Drive(), part->Mapped_Capacity(), part->Info_Mappings()})
    EXPECT_EQ(text, "??");
  EXPECT_EQ(part->Info_Mappings2(), "*DISK0#1 => (none)");
}

TEST(TPartItem, MappingsLinkBothWaysAndDescribeTheCounterparts) {
  TMemoryDrive c_drive(std::vector<uint8_t>(512), "C");
  TMemoryDrive d_drive(std::vector<uint8_t>(512), "D");
  TItems items;
  TPartItem* part = items.Partition(2048, 100, "1st partition (NTFS) 50.0 KB");
  TPartItem* c = items.Volume("C:", 100, &c_drive);
  part->Add_Mapping(c);
  c->Add_Mapping(part);  // the other way round again: no second link
  ASSERT_EQ(part->Mapping_Count(), 1);
  ASSERT_EQ(c->Mapping_Count(), 1);
  EXPECT_EQ(c->Get_Mapping(0), part);
  EXPECT_EQ(part->Physical_Mapped_LogicalDrive(), &c_drive);
  EXPECT_TRUE(part->Physical_Might_Be_LogicalDrive(&c_drive));
  EXPECT_FALSE(part->Physical_Might_Be_LogicalDrive(&d_drive));
  EXPECT_EQ(part->Info_Mappings2(), "DISK0#1 => C:");
  EXPECT_EQ(c->Info_Mappings2(), "C: => DISK0#1");
  // A volume's Info_Mappings describes its partition's position.
  EXPECT_EQ(c->Info_Mappings(), "DISK0#1 sector 2,048 (100 sectors)");
  EXPECT_EQ(c->Mapped_Drive(), "DISK0");

  // A partition whose hash two volumes share.
  TPartItem* d = items.Volume("D:", 100, &d_drive);
  part->Add_Mapping(d);
  part->Ambigous = true;
  d->Ambigous = true;
  // Two counterparts marked ambiguous give no single logical drive, but either may still be it.
  EXPECT_EQ(part->Physical_Mapped_LogicalDrive(), nullptr);
  EXPECT_TRUE(part->Physical_Might_Be_LogicalDrive(&d_drive));
  EXPECT_EQ(part->Info_Mappings2(), "*DISK0#1 => C: *D:");
  part->Ambigous = false;
  // Drive letters are joined directly and the other fields with "/". The volumes are numbered 1
  // and 2 by their order in Volumes and start at 0, and 100 sectors of 512 bytes are 50.0 KB.
  EXPECT_EQ(part->Mapped_Drive(), "C:D:");
  EXPECT_EQ(part->Mapped_PartitionNumber(), "1/2");
  EXPECT_EQ(part->Mapped_StartSector(), "0/0");
  EXPECT_EQ(part->Mapped_Sectors(), "100/100");
  EXPECT_EQ(part->Mapped_Capacity(), "50.0 KB/50.0 KB");
  // Two counterparts without the ambiguity mark break the drive list's invariant.
  EXPECT_THROW(part->Physical_Mapped_LogicalDrive(), EAssertionFailed);
}

TEST(TPartItem, LogicalItemTakesOneCounterpartOnly) {
  TItems items;
  TPartItem* first = items.Partition(2048, 100, "a");
  TPartItem* second = items.Partition(4096, 100, "b");
  TPartItem* volume = items.Volume("C:", 100, nullptr);
  volume->Add_Mapping(first);
  // The second link is refused from either side. Nothing is linked on failure, so the counts stay
  // 1 and 0.
  EXPECT_THROW(volume->Add_Mapping(second), EAssertionFailed);
  EXPECT_THROW(second->Add_Mapping(volume), EAssertionFailed);
  EXPECT_EQ(volume->Mapping_Count(), 1);
  EXPECT_FALSE(second->Has_Mappings());
}

TEST(TPartItem, RemovingAndFreeingUnlinkEveryCounterpart) {
  TItems items;
  TPartItem* part = items.Partition(2048, 100, "a");
  TPartItem* c = items.Volume("C:", 100, nullptr);
  TPartItem* d = items.Volume("D:", 100, nullptr);
  part->Add_Mapping(c);
  part->Add_Mapping(d);
  // Removing unlinks both sides, so part keeps only d.
  c->Remove_Mapping();
  EXPECT_FALSE(c->Has_Mappings());
  ASSERT_EQ(part->Mapping_Count(), 1);
  EXPECT_EQ(part->Get_Mapping(0), d);
  // Freeing the volumes' list leaves the disk's item without dangling links.
  auto volumes = std::make_unique<TPartList>();
  TPartItem* e = volumes->Add_PartItem(true, false, 0, 0, 1, false, kZeroSector.data(), nullptr, 4,
                                       "E:", "E:", "");
  part->Add_Mapping(e);
  // Destroying the list destroys e, which must also leave part's mappings. Only D: stays.
  volumes.reset();
  ASSERT_EQ(part->Mapping_Count(), 1);
  EXPECT_EQ(part->Info_Mappings2(), "DISK0#1 => D:");
}

TEST(TPartItem, MatchesTheVolumePlacesTheSystemReports) {
  TMemoryDrive large(std::vector<uint8_t>(512));
  large.Set_PhysicalBytesPerSector(4096);
  TPartItem item;
  // The checks below treat drive number 129 as system disk number 1. Disk extents are in bytes, so
  // start 2048 is 2048 * 512.
  item.VeldenDriveNumber = 129;
  item.StartSector = 2048;
  item.Sectors = 1000;
  item.PartitionNumber = 2;
  const struct {
    TLowLevelDrive* drive;
    TDiskExtent extent;
    bool match;
  } extents[] = {
      {nullptr, {1, 2048 * 512, 1000 * 512}, true},
      {nullptr, {0, 2048 * 512, 1000 * 512}, false},
      {nullptr, {1, 2049 * 512, 1000 * 512}, false},
      {nullptr, {1, 2048 * 512, 1001 * 512}, false},
      // On 4096-byte sectors a length may differ by less than one physical sector.
      {&large, {1, 2048 * 512, 1007 * 512}, true},
      {&large, {1, 2048 * 512, 993 * 512}, true},
      {&large, {1, 2048 * 512, 1008 * 512}, false},
  };
  for (const auto& c : extents) {
    item.Drive = c.drive;
    EXPECT_EQ(item.Compare_To_DiskExtent(c.extent), c.match)
        << c.extent.DiskNumber << " " << c.extent.StartingOffset << " " << c.extent.ExtentLength;
  }
  const struct {
    TStorageDeviceNumber number;
    bool match;
  } numbers[] = {
      {{7, 1, 2}, true},   {{7, 1, 1}, false},
      {{7, 0, 2}, false},  {{2, 1, 2}, false},  // not a disk
      {{7, 1, -1}, false},                      // a device without partitions
  };
  // The device type, device number and partition number all have to match. -1 never matches.
  for (const auto& c : numbers)
    EXPECT_EQ(item.Compare_To_DeviceNumber(c.number), c.match)
        << c.number.DeviceType << " " << c.number.DeviceNumber << " " << c.number.PartitionNumber;
}

// --- the list ---

TEST(TPartList, AddNumbersAndHashesItsItems) {
  TPartList list;
  std::array<uint8_t, 512> boot{};
  boot[0] = 0xEB;
  boot[510] = 0x55;
  TMemoryDrive drive(std::vector<uint8_t>(512));
  // Items are numbered 1, 2, ... by the order they were added, and each item keeps its own copy of
  // the boot sector and that copy's MD5.
  TPartItem* first = list.Add_PartItem(false, true, 0x07, 63, 1000, false, boot.data(), &drive, 130,
                                       "DISK2", "1st partition (NTFS) 500 KB", "");
  TPartItem* second =
      list.Add_PartItem(false, false, 0, 2048, 10, true, kZeroSector.data(), &drive, 130, "DISK2",
                        "1st GPT partition () 5.00 KB", "0FC63DAF-8483-4772-8E79-3D69D8477DE4");
  EXPECT_EQ(first->PartitionNumber, 1);
  EXPECT_EQ(second->PartitionNumber, 2);
  EXPECT_EQ(first->Md5Hash, Md5_Hex(boot.data(), 512));
  EXPECT_EQ(second->Md5Hash, "bf619eac0cdf3f68d496ea9344137e8b");  // MD5 of 512 zero bytes
  EXPECT_EQ(first->OriginalBootSector, boot);
  EXPECT_EQ(second->GUID, "0FC63DAF-8483-4772-8E79-3D69D8477DE4");
  EXPECT_EQ(first->Drive, &drive);
  EXPECT_EQ(list.Get_PartItem(1), second);
  // Indexes run from 0 to Count()-1, and anything outside throws EListError.
  EXPECT_THROW(list.Get_PartItem(2), EListError);
  EXPECT_THROW(list.Get_PartItem(-1), EListError);

  auto gap = std::make_unique<TPartItem>();
  gap->Desc = "Unused disk space";
  TPartItem* kept = gap.get();
  // Insert shifts the later items along, so second moves to index 2.
  list.Insert(1, std::move(gap));
  EXPECT_EQ(list.Get_PartItem(1), kept);
  EXPECT_EQ(list.Get_PartItem(2), second);
  // Put_PartItem replaces in place, so the count stays 3, and an index equal to Count() throws.
  list.Put_PartItem(0, std::make_unique<TPartItem>());
  EXPECT_EQ(list.Count(), 3);
  EXPECT_THROW(list.Put_PartItem(3, std::make_unique<TPartItem>()), EListError);
}

TEST(TPartList, DetailTextForTheWindowAndForTheLog) {
  TPartList empty;
  // An empty list yields the header alone.
  EXPECT_EQ(empty.Info_Details_QVX(true, ""), "<isep><u>Partitions:</u>");

  TItems items;
  TPartItem* primary =
      items.Disk.Add_PartItem(false, true, 0x07, 2048, 100, false, kZeroSector.data(), nullptr, 128,
                              "DISK0", "1st partition (NTFS) 50.0 KB", "");
  items.Disk.Add_PartItem(false, false, 0x83, 4096, 20, true, kZeroSector.data(), nullptr, 128,
                          "DISK0", "1st ext. partition (Linux) 10.0 KB", "");
  primary->Add_Mapping(items.Volume("C:", 100, nullptr));

  // The second argument is appended to each sector figure. The window form uses <br> and no CRLF,
  // and items are indented at 10 and 20.
  const std::string html = items.Disk.Info_Details_QVX(true, "_T_");
  EXPECT_TRUE(
      html.starts_with("<isep><u>Partitions:</u><br><tab><ind x=\"10\">*1st partition "
                       "(NTFS) 50.0 KB<br><tab>"))
      << html;
  EXPECT_NE(html.find("<br><ind x=\"20\">1st ext. partition (Linux) 10.0 KB<br><tab>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("2,048_T_ (100_T_)"), std::string::npos);
  EXPECT_NE(html.find("DISK0#1 => C:"), std::string::npos);
  EXPECT_NE(html.find("DISK0#2 => (none)"), std::string::npos);
  EXPECT_NE(html.find("bf619eac0cdf3f68d496ea9344137e8b</tab></tab>"), std::string::npos);
  EXPECT_EQ(html.find("\r\n"), std::string::npos);

  // The log form swaps <br> for CRLF and drops the underline.
  const std::string crlf = items.Disk.Info_Details_QVX(false, "");
  EXPECT_TRUE(crlf.starts_with("<isep>Partitions:\r\n<tab><ind x=\"10\">*1st partition")) << crlf;
  EXPECT_EQ(crlf.find("<br>"), std::string::npos);

  // The log's form of the window text.
  const std::string plain = Info_To_Text(items.Disk.Info_Details_QVX(true, ""));
  EXPECT_NE(plain.find("*1st partition (NTFS) 50.0 KB\r\n"), std::string::npos) << plain;
  EXPECT_NE(plain.find("Sector:"), std::string::npos) << plain;
  EXPECT_NE(plain.find("2,048 (100)\r\n"), std::string::npos) << plain;
  // Each item's own lines sit further in than its description.
  const size_t desc_line = plain.find("1st ext. partition");
  const size_t line_start = plain.rfind('\n', desc_line) + 1;
  const size_t sector_line = plain.find("Sector:", desc_line);
  const size_t sector_start = plain.rfind('\n', sector_line) + 1;
  EXPECT_GT(sector_line - sector_start, desc_line - line_start) << plain;
}

// --- names ---

TEST(TPartitionNames, TypeBytes) {
  const struct {
    uint8_t type;
    const char* name;
  } cases[] = {
      {0x00, ""},
      {0x07, "NTFS"},
      {0x0F, "DOS Extended LBA"},
      {0x21, "Reserved"},
      {0xF6, "Reserved"},
      {0x13, "Unknown"},
      {0xEE, "GUID Partition Table"},
      {0xFF, "Xenix Bad Block Tables"},
      {0x81, "Minix (ver. 1.4b and later) or Mitac Advanced Disk Manager or Linux"},
  };
  for (const auto& c : cases) EXPECT_EQ(Partition_Type_Name(c.type), c.name) << int(c.type);
  int reserved = 0;
  int unknown = 0;
  // All 256 type bytes are counted, which fixes the totals of both fallback names.
  for (int t = 0; t < 256; ++t) {
    reserved += Partition_Type_Name(static_cast<uint8_t>(t)) == "Reserved";
    unknown += Partition_Type_Name(static_cast<uint8_t>(t)) == "Unknown";
  }
  EXPECT_EQ(reserved, 22);
  EXPECT_EQ(unknown, 256 - 22 - 97 - 1);
}

TEST(TPartitionNames, Ordinals) {
  const struct {
    int64_t n;
    const char* text;
  } cases[] = {{1, "1st"},     {2, "2nd"},     {3, "3rd"},     {4, "4th"},    {10, "10th"},
               {11, "11th"},   {12, "12th"},   {13, "13th"},   {21, "21st"},  {22, "22nd"},
               {101, "101st"}, {111, "111th"}, {112, "112th"}, {123, "123rd"}};
  // 11, 12, 13, 111 and 112 take "th" whatever their last digit.
  for (const auto& c : cases) EXPECT_EQ(English_Ordinal(c.n), c.text);
}

TEST(TPartitionNames, EveryTableGuidIsFoundByItsText) {
  const auto table = Gpt_Type_Table();
  ASSERT_EQ(table.size(), 49u);
  for (size_t i = 0; i < table.size(); ++i) {
    // Each entry is a 36-character GUID, one separator and the name, which is why the name is
    // taken from offset 37.
    const std::string entry = table[i];
    SCOPED_TRACE(entry);
    if (i > 0) {
      // GUIDs are in strictly ascending text order.
      EXPECT_LT(std::string(table[i - 1]).substr(0, 36), entry.substr(0, 36));
    }
    EXPECT_EQ(Gpt_Type_Name(entry.substr(0, 36)), entry.substr(37));
  }
  EXPECT_EQ(Gpt_Type_Name("C12A7328-F81F-11D2-BA4B-00A0C93EC93B"), "EFI System partition");
  EXPECT_EQ(Gpt_Type_Name("E6D6D379-F507-44C2-A23C-238F2A3DF928"),
            "Linux - Logical Volume Manager (LVM) partition");
  // GUIDs not in the table, truncated ones and the empty string give "".
  EXPECT_EQ(Gpt_Type_Name("0FC63DAF-8483-4772-8E79-3D69D8477DE4"), "");
  EXPECT_EQ(Gpt_Type_Name("C12A7328"), "");
  EXPECT_EQ(Gpt_Type_Name(""), "");
}

TEST(TPartitionNames, GuidTextIsMixedEndianUpperCase) {
  const std::vector<uint8_t> efi = {0x28, 0x73, 0x2A, 0xC1, 0x1F, 0xF8, 0xD2, 0x11,
                                    0xBA, 0x4B, 0x00, 0xA0, 0xC9, 0x3E, 0xC9, 0x3B};
  // The first three groups are stored little-endian, so the bytes 28 73 2A C1 print as C12A7328.
  // The last two groups keep their stored order, and Guid_Bytes reverses the mapping.
  EXPECT_EQ(Guid_To_Text(efi.data()), "C12A7328-F81F-11D2-BA4B-00A0C93EC93B");
  EXPECT_EQ(Guid_Bytes("C12A7328-F81F-11D2-BA4B-00A0C93EC93B"), efi);
}

}  // namespace
}  // namespace quarvel::testing
