// A VMware virtual disk (VMDK) read through libvmdk: the descriptor, the extent files it names
// and, for a differencing disk, its parent disks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "image/libyal_stream.h"

namespace quarvel {

class TVmdkStream : public TLibyalStream {
 public:
  // Opens the descriptor (or monolithic sparse file), every extent and every parent read-only.
  // A missing extent or parent, a raw-device extent and anything the library refuses raise an
  // EFOpenError naming AFileName.
  explicit TVmdkStream(const std::string& AFileName);
  ~TVmdkStream() override;

  // Whether the file starts like a VMDK descriptor or sparse extent.
  static bool Has_Signature(const std::string& FileName);

  std::string Format_Name() const override { return "VMDK"; }
  void Add_Detail_Rows(TDetailTable& A) const override;

 protected:
  int64_t Read_At(uint8_t* Buffer, int64_t Count, int64_t Offset) override;

 private:
  struct TLibrary;
  void Open_Disk(const std::string& Name);

  std::unique_ptr<TLibrary> fLib;
  int fDiskType = 0;
  int fExtents = 0;
  uint32_t fContentId = 0;
};

}  // namespace quarvel
