// Arbitrary bytes as a small disk whose partition tables are parsed: MBR, extended chains and
// GPT. The parser must end (no loop, no unbounded work), never read outside the drive, list
// only items whose first sector it could read, and raise nothing but its own errors, which the
// questions answered here take care of.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "drive/memory_drive.h"
#include "drive/part_list.h"
#include "drive/partition_table_parser.h"
#include "drive/sector_digest.h"
#include "foundation/list64.h"
#include "foundation/user_interaction.h"

namespace {

using namespace quarvel;

// The drive layer must never ask the backend for sectors outside the drive.
class TFuzzDrive : public TMemoryDrive {
 public:
  explicit TFuzzDrive(std::vector<uint8_t> bytes)
      : TMemoryDrive(std::move(bytes), "fuzz", 2, [](const std::string&) {}) {}
  bool _Read(int64_t LBA, int32_t Count, uint8_t* Buf, uint16_t& ErrCode) override {
    if (LBA < 0 || Count < 0 || LBA + Count > Total_Sectors()) std::abort();
    return TMemoryDrive::_Read(LBA, Count, Buf, ErrCode);
  }
};

// Answers the Retry/Ignore/Cancel question from the input's flags, retrying at most twice in a
// row so a permanent failure cannot keep the parse going. The error handler's dialog only
// opens for faults that are not the parser's own: those are findings.
class TFuzzInteraction : public THeadlessInteraction {
 public:
  uint8_t Flags = 0;
  int Message_Box(const TMessageRequest&) override {
    ++fAsked;
    if ((Flags & 0x40) && fRetries < 2) {
      ++fRetries;
      return mrRetry;
    }
    fRetries = 0;
    return (Flags & 0x80) && fAsked % 3 == 0 ? mrCancel : mrIgnore;
  }
  int Error_Dialog(const TErrorDialogRequest&) override { std::abort(); }
  void Reset() { fAsked = fRetries = 0; }

 private:
  int fAsked = 0;
  int fRetries = 0;
};

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

// First byte: bits 0-1 the physical sector size (512 << n), bit 2 Flattened, bit 3
// SuppressExtended, bits 4-5 a failing sector, bits 6-7 the answers. The rest is the disk,
// padded to whole sectors.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static TFuzzInteraction interaction;
  interaction.Flags = data[0];
  interaction.Reset();
  Set_User_Interaction(&interaction);

  std::vector<uint8_t> bytes(data + 1, data + size);
  bytes.resize((bytes.size() + 511) / 512 * 512);
  TFuzzDrive drive(std::move(bytes));
  drive.Set_PhysicalBytesPerSector(512 << (data[0] & 3));
  if (const int bad = (data[0] >> 4) & 3) drive.Fail_Reads({bad + 1}, 23);
  const bool flattened = data[0] & 4;
  const bool suppress = data[0] & 8;

  TPartList* list = drive.Get_Part_List(flattened, suppress);
  Check(list != nullptr);
  Check(drive.Get_Part_List(!flattened, !suppress) == list);
  const int64_t total = drive.Total_Sectors();
  Check(list->Count() <=
        4 * TPartitionTableParser::kMaxTables + TPartitionTableParser::kMaxGptEntries);
  for (int i = 0; i < list->Count(); ++i) {
    const TPartItem& item = *list->Get_PartItem(i);
    Check(item.PartitionNumber == i + 1);
    Check(item.StartSector >= 0 && item.StartSector < total);
    Check(item.Sectors >= 0);
    Check(item.Md5Hash == Md5_Hex(item.OriginalBootSector.data(), 512));
    Check(!item.Desc.empty());
    (void)item.Info();
    (void)item.Desc_Shortened();
    (void)item.Part_Info();
    (void)item.Physical_Partition_Type_AsString();
    (void)item.Get_Capacity_AsString();
    (void)item.Info_Mappings2();
  }
  Check(drive.Get_Part_List_BootSectors()->Count() == list->Count());
  Check(drive.Partition_Count() == list->Count());
  (void)list->Info_Details_QVX(true, drive.Tlt());
  (void)drive.Info_Details_QVX(false);

  Set_User_Interaction(nullptr);
  return 0;
}
