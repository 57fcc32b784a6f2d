// Random sequences of reads on a small in-memory drive with bad sectors: every read path keeps
// its range checks, the cache never places a buffer wrongly (that would be an assertion), and
// every sector served without an error carries its own contents.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "drive/memory_drive.h"
#include "foundation/user_interaction.h"

namespace {

using namespace quarvel;

uint8_t Byte_Of(int64_t sector, int offset) {
  return static_cast<uint8_t>(sector * 31 + offset * 7 + 3);
}

// The in-memory drive, holding Byte_Of patterns; the drive layer must never ask it for sectors
// outside the drive.
class TFuzzDrive : public TMemoryDrive {
 public:
  TFuzzDrive(int64_t sectors, std::set<int64_t> bad) : TMemoryDrive(Pattern(sectors), "fuzz", 2) {
    Fail_Reads(std::move(bad), 23);
  }
  bool _Read(int64_t LBA, int32_t Count, uint8_t* Buf, uint16_t& ErrCode) override {
    if (LBA < 0 || Count < 0 || LBA + Count > Total_Sectors()) std::abort();
    return TMemoryDrive::_Read(LBA, Count, Buf, ErrCode);
  }

 private:
  static std::vector<uint8_t> Pattern(int64_t sectors) {
    std::vector<uint8_t> bytes(static_cast<size_t>(sectors) * 512);
    for (int64_t s = 0; s < sectors; ++s)
      for (int i = 0; i < 512; ++i) bytes[static_cast<size_t>(s) * 512 + i] = Byte_Of(s, i);
    return bytes;
  }
};

// Answers every I/O error question from the input, silently.
class TFuzzInteraction : public THeadlessInteraction {
 public:
  int Message_Box(const TMessageRequest&) override { return (++fAsked % 3) == 0 ? 2 : 5; }

 private:
  int fAsked = 0;
};

void Check_Sector(const uint8_t* p, int64_t sector) {
  for (int i = 0; i < 512; ++i)
    if (p[i] != Byte_Of(sector, i)) std::abort();
}

// A read-ahead window that failed serves zeros for all its sectors.
void Check_Sector_Or_Zeros(const uint8_t* p, int64_t sector) {
  for (int i = 0; i < 512; ++i)
    if (p[i] != 0) return Check_Sector(p, sector);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static TFuzzInteraction interaction;
  Set_User_Interaction(&interaction);
  const int64_t sectors = data[0] % 200;
  std::set<int64_t> bad;
  for (int i = 0; i < data[1] % 4; ++i) bad.insert((data[2] * (i + 1) * 13) % 256);
  TFuzzDrive drive(sectors, bad);
  std::vector<uint8_t> buf(8 * 512);
  for (size_t at = 3; at + 2 < size; at += 3) {
    const int op = data[at] % 5;
    const int64_t lba = static_cast<int64_t>(data[at + 1]) - 20;
    const int32_t count = data[at + 2] % 9;
    uint16_t code = 0;
    const uint8_t* p = nullptr;
    switch (op) {
      case 0:
        if (drive.Read_Fast(1 + count * 8, lba, data[at + 2] & 0x80, p, code)) {
          if (p == nullptr || code != 0) std::abort();
          Check_Sector_Or_Zeros(p, lba);
        }
        break;
      case 1:
        p = drive.Get_Read_Ptr(lba, code);
        if (p != nullptr && code == 0) Check_Sector(p, lba);
        break;
      case 2:
        // One sector, so a clean code speaks for the sector returned.
        if (drive.Read_Buffered(lba, 1, buf.data(), code) && code == 0)
          Check_Sector(buf.data(), lba);
        break;
      case 3:
        if (drive.Read(lba, count, buf.data(), code) && count > 0) Check_Sector(buf.data(), lba);
        break;
      default:
        drive.Reset_IOErrorHandler();
        if (data[at + 2] & 1) drive.Clear_Cache();
        break;
    }
  }
  Set_User_Interaction(nullptr);
  return 0;
}
