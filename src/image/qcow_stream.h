// A QEMU copy-on-write image (QCOW version 1 to 3) read through libqcow: the file and the
// backing images it is an overlay of.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "image/libyal_stream.h"

namespace quarvel {

class TQcowStream : public TLibyalStream {
 public:
  // Opens the image and every backing image read-only. An encrypted image, a backing image
  // that is missing or of another format and anything the library refuses raise an
  // EFOpenError naming AFileName.
  explicit TQcowStream(const std::string& AFileName);
  ~TQcowStream() override;

  // Whether the file starts with the QCOW signature.
  static bool Has_Signature(const std::string& FileName);

  std::string Format_Name() const override { return "QCOW"; }
  void Add_Detail_Rows(TDetailTable& A) const override;

 protected:
  int64_t Read_At(uint8_t* Buffer, int64_t Count, int64_t Offset) override;

 private:
  struct TLibrary;
  void Open_Image(const std::string& Name);

  std::unique_ptr<TLibrary> fLib;
  uint32_t fVersion = 0;
  int fSnapshots = 0;
};

}  // namespace quarvel
