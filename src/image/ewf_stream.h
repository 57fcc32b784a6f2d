// An Expert Witness (E01) image read through libewf: the segment files .E01, .E02 ... that the
// library finds beside the named one, the media they hold, and what the acquisition recorded
// (case data and the MD5/SHA1 hashes of the media).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "image/libyal_stream.h"

namespace quarvel {

class TEwfStream : public TLibyalStream {
 public:
  // Opens every segment file of the image read-only. A missing, truncated or damaged segment,
  // a logical evidence file (files, not a disk) and anything the library refuses raise an
  // EFOpenError naming AFileName.
  explicit TEwfStream(const std::string& AFileName);
  ~TEwfStream() override;

  // Whether the file starts like an EWF segment file.
  static bool Has_Signature(const std::string& FileName);

  std::string Format_Name() const override { return "E01"; }
  void Add_Detail_Rows(TDetailTable& A) const override;

  // The hashes of the media stored at acquisition, lowercase hexadecimal; "" when absent.
  const std::string& Stored_MD5() const { return fMD5; }
  const std::string& Stored_SHA1() const { return fSHA1; }

 protected:
  // Bytes whose chunk fails its checksum are not returned: the read stops before them.
  int64_t Read_At(uint8_t* Buffer, int64_t Count, int64_t Offset) override;

 private:
  struct TLibrary;
  void Open_Segments();
  void Read_Acquisition_Data();
  std::string Header_Value(const char* Identifier) const;
  void Note_Checksum_Errors();

  std::unique_ptr<TLibrary> fLib;
  std::string fFormat;
  std::vector<std::pair<std::string, std::string>> fHeaderRows;
  std::string fMD5;
  std::string fSHA1;
  uint32_t fBytesPerSector = 0;
  uint32_t fAcquiryErrors = 0;
  // Byte ranges (start to end) the library found damaged, disjoint; and how many of its
  // checksum errors have been taken over.
  std::map<int64_t, int64_t> fBadRanges;
  uint32_t fChecksumErrorsSeen = 0;
};

}  // namespace quarvel
