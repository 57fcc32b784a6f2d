// Random sequences of reads on a small in-memory drive with bad sectors: every read path keeps
// its range checks, the cache never places a buffer wrongly (that would be an assertion), and
// every sector served without an error carries its own contents. Besides the drive's four
// reads, the paths built on them: byte addresses, the private sector copies, sector runs read
// one at a time, the quiet read of painting and hovering, the map's read-ahead reader and its
// cells, checksums over sector ranges, the sector cursor, and a second instance of the drive.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "drive/memory_drive.h"
#include "drive/sector_digest.h"
#include "engine/read_ahead_reader.h"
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

void Check_Byte(uint8_t b, int64_t address) {
  if (b != Byte_Of(address / 512, static_cast<int>(address % 512))) std::abort();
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
  std::unique_ptr<TLowLevelDrive> twin;
  TReadAheadReader reader(drive);
  std::vector<uint8_t> buf(8 * 512);
  for (size_t at = 3; at + 2 < size; at += 3) {
    const int op = data[at] % 14;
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
      case 2: {
        // Up to 8 sectors through the cache: a clean code speaks for every sector returned,
        // also when the run starts in a failed buffer the user chose to ignore.
        const int32_t n = std::max<int32_t>(count, 1);
        if (drive.Read_Buffered(lba, n, buf.data(), code) && code == 0)
          for (int32_t i = 0; i < n; ++i) Check_Sector(buf.data() + i * 512, lba + i);
        break;
      }
      case 3:
        if (drive.Read(lba, count, buf.data(), code) && count > 0) Check_Sector(buf.data(), lba);
        break;
      case 4:
        drive.Reset_IOErrorHandler();
        if (data[at + 2] & 1) drive.Clear_Cache();
        break;
      case 5: {
        // Bytes from a byte address that may cross into the next sectors.
        const int64_t address = lba * 512 + (data[at + 2] & 0x7F) * 7;
        const int32_t n = 1 + (data[at + 2] >> 7) * 900;
        // A bad sector the user chose to ignore may come back as what the device left.
        if (drive.TryGetBytes(address, n, buf.data()) && bad.empty())
          for (int32_t i = 0; i < n; ++i) Check_Byte(buf[i], address + i);
        break;
      }
      case 6:
        if (drive.Read_Hashed(lba, buf.data(), code) && code == 0) Check_Sector(buf.data(), lba);
        break;
      case 7:
        if (drive.Read_Via_Get_Read_Ptr(lba, count, buf.data(), code) && code == 0)
          for (int32_t i = 0; i < count; ++i) Check_Sector(buf.data() + i * 512, lba + i);
        break;
      case 8:
        p = drive.Get_Read_Ptr_Quiet(lba, code);
        if (p != nullptr && code == 0) Check_Sector(p, lba);
        break;
      case 9:
        // The map's reads: the bytes a request gets are the sector's, or zeros after the
        // window's read failed.
        if (data[at + 2] & 0x40)
          reader.Restart(data[at + 2] & 0x80 ? -1 : std::max<int64_t>(lba, 0));
        if (const uint8_t* bytes = reader.Request(lba, data[at + 2] & 1))
          Check_Sector_Or_Zeros(bytes, lba);
        if (reader.Window_Start() < -1) std::abort();
        break;
      case 10:
        (void)reader.Cell(lba, count % 5, data[at + 2] & 0x80);
        TReadAheadReader::Move_Drive_Window(drive, TReadAheadReader::Drive_Window(drive));
        break;
      case 11: {
        // A checksum over a range: where every sector reads, the sectors' own checksum.
        const int64_t last = lba + count - 1;
        const uint32_t crc = drive.Get_CRC32(lba, count == 0 ? -1 : last);
        if (bad.empty() && lba >= 0 && std::max(lba, last) < sectors) {
          uint32_t expected = 0xFFFFFFFFu;
          uint8_t sector[512];
          for (int64_t s = lba; s <= std::max(lba, last); ++s) {
            for (int i = 0; i < 512; ++i) sector[i] = Byte_Of(s, i);
            expected = Crc32_Update(expected, sector, 512);
          }
          if (crc != expected) std::abort();
        }
        break;
      }
      case 12: {
        // The sector cursor, as the sector viewer walks.
        drive.Goto_Sector(lba);
        if (data[at + 2] & 1) drive.Next_Sector(count);
        const int64_t at_sector = drive.Current_Sector();
        p = drive.Get_Sector();
        if (p != nullptr && bad.empty()) Check_Sector(p, at_sector);
        const int offset = (data[at + 2] * 37) % 512;
        const uint8_t b = drive.Byte_At_Current_Sector(offset);
        if (bad.empty() && at_sector >= 0 && at_sector < sectors && b != Byte_Of(at_sector, offset))
          std::abort();
        const double entropy = drive.Get_Sector_Entropy();
        if (!(entropy >= 0 && entropy <= 8.001)) std::abort();
        break;
      }
      default:
        // A second instance reads the same sectors, with its own cache and window.
        if (!twin || (data[at + 2] & 1)) twin = drive.Duplicate_Instance();
        if (twin->Read(lba, count, buf.data(), code) && count > 0) Check_Sector(buf.data(), lba);
        break;
    }
  }
  Set_User_Interaction(nullptr);
  return 0;
}
