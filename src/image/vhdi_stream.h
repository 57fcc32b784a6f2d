// A Microsoft virtual hard disk (VHD or VHDX) read through libvhdi: the file and, for a
// differencing disk, its parent disks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "image/libyal_stream.h"

namespace quarvel {

class TVhdiStream : public TLibyalStream {
 public:
  // Opens the disk and every parent read-only. A differencing disk whose parent is missing and
  // anything the library refuses raise an EFOpenError naming AFileName.
  explicit TVhdiStream(const std::string& AFileName);
  ~TVhdiStream() override;

  // Whether the file is a VHD or VHDX file by its signature.
  static bool Has_Signature(const std::string& FileName);

  std::string Format_Name() const override;
  void Add_Detail_Rows(TDetailTable& A) const override;

 protected:
  int64_t Read_At(uint8_t* Buffer, int64_t Count, int64_t Offset) override;

 private:
  struct TLibrary;
  void Open_Disk(const std::string& Name);
  std::string Stored_Parent();

  std::unique_ptr<TLibrary> fLib;
  int fFileType = 0;
  uint32_t fDiskType = 0;
  uint16_t fMajorVersion = 0;
  uint16_t fMinorVersion = 0;
  uint32_t fBytesPerSector = 0;
};

}  // namespace quarvel
