// TMemoryDrive: a drive over a byte vector, with read and write failures that can be injected
// and counters of the raw transfers. It is a real backend: tests, fuzz targets and benchmarks
// run drive, cache and parser code on it without any device.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "drive/low_level_drive.h"

namespace quarvel {

class TMemoryDrive : public TLowLevelDrive {
 public:
  // Bytes beyond the last whole 512-byte sector are not part of the drive. Kind is what
  // DriveKind reports (2 reads as a file, 0 as a device).
  explicit TMemoryDrive(std::vector<uint8_t> Bytes, std::string Name = "memory", int Kind = 2,
                        LogMsgProc ALogProc = {});
  ~TMemoryDrive() override;

  // The same bytes, and the same sectors failing to read and write.
  std::unique_ptr<TLowLevelDrive> Duplicate_Instance() const override;
  bool _Read(int64_t LBA, int32_t Count, uint8_t* Buf, uint16_t& ErrCode) override;
  bool _Write(int64_t LBA, int32_t Count, const uint8_t* Buf, uint16_t& ErrCode) override;
  bool _Lock() override;
  bool _Unlock() override;
  int DriveKind() const override { return fKind; }
  int64_t Total_Sectors() const override;
  std::string Info_Drive_Typ() const override { return "Memory drive"; }
  std::string Info_Drive_Letter_Virtual() const override { return fName + ":"; }
  std::string Info_Details_QVX(bool Html) override;
  const char* ClassName() const override { return "TMemoryDrive"; }
  bool Reads_In_Parallel() const override { return true; }

  // Every read (write) touching one of Sectors fails with Code from now on; the failed read
  // leaves 0xEE bytes in the buffer, as a device may leave garbage.
  void Fail_Reads(std::set<int64_t> Sectors, uint16_t Code);
  void Fail_Writes(std::set<int64_t> Sectors, uint16_t Code);
  // Transfers fail with $FFFF, as on a device that is not open.
  void Close() { No = -1; }
  void Set_PhysicalBytesPerSector(int64_t Bytes) { PhysicalBytesPerSector = Bytes; }
  std::vector<uint8_t>& Bytes() { return fBytes; }
  using TLowLevelDrive::Post_Error_Message;

  int ReadCalls = 0;
  int WriteCalls = 0;
  int LockCalls = 0;
  int UnlockCalls = 0;
  // What _Lock and _Unlock answer, or whether they throw.
  bool LockResult = true;
  bool UnlockResult = true;
  bool LockThrows = false;
  bool UnlockThrows = false;

 private:
  bool Touches(const std::set<int64_t>& Sectors, int64_t LBA, int32_t Count) const;

  std::vector<uint8_t> fBytes;
  std::string fName;
  int fKind;
  std::set<int64_t> fBadReads;
  uint16_t fReadCode = 0;
  std::set<int64_t> fBadWrites;
  uint16_t fWriteCode = 0;
};

}  // namespace quarvel
