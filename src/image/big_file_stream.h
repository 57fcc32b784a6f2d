// A stream over one plain file, or over a chain of fragment files of equal size (image.img,
// image.001, image.002, ...) that together hold one byte range. Handles open lazily and stay
// open; small writes are gathered in a 32 KiB write-behind buffer.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "image/segmented_stream.h"

namespace quarvel {

// Segment size of a stream that never spreads into fragment files.
inline constexpr int64_t kSingleFileSegmentSize = std::numeric_limits<int64_t>::max();

// A file-open error that keeps the system's error number, so a caller can tell a refused
// access (and offer to open read-only) from a missing file. It is an EFOpenError by class.
class EFOpenErrorCode : public EFOpenError {
 public:
  EFOpenErrorCode(std::string message, int32_t error_code)
      : EFOpenError(std::move(message)), ErrorCode(error_code) {}
  const char* ClassName() const override { return "EFOpenError"; }
  int32_t ErrorCode;
};

class TBigFileStream : public TSegmentedStream {
 public:
  static constexpr int32_t kWriteCacheSize = 32768;

  // Opens FileName (any mode but fmCreate; a file that is exactly ASegmentSize long continues
  // in fragments, and a missing fragment is asked for) or creates it empty (fmCreate, after
  // the folder and free-space questions; cancelling one throws EAbort). Opening never creates
  // or changes a file. AnExpectedSize is how many bytes the caller is about to write.
  TBigFileStream(const std::string& FileName, uint16_t AMode, int64_t ASegmentSize,
                 int64_t AnExpectedSize);
  ~TBigFileStream() override;

  int32_t Read(void* Buffer, int32_t Count) override;
  // At most kWriteCacheSize bytes per call; 0 on a read-only stream.
  int32_t Write(const void* Buffer, int32_t Count) override;
  void SetSize64(int64_t NewSize) override;
  std::string Info() override;
  void Flush() override;

  // The handle of segment n, opened on first use; -1 when there is no such segment or it
  // cannot be opened. Access 'w' first creates and pads the segments up to n.
  int Segment_Handle(int32_t n, char Access);
  // Creates the missing segments up to n and pads those before n to full size.
  void Prepare_Segments(int32_t n);

  int32_t Cache_Write(int h, int64_t o, const void* Buffer, int32_t NumBytes);
  // Writes out the cached run. A system error is shown and ends the operation (EAbort); a
  // short write without one gives false. The cache is empty afterwards either way.
  bool Cache_Flush();

 protected:
  std::unique_ptr<uint8_t[]> WC;
  int WC_h = -1;
  int64_t WC_o = 0;
  int32_t WC_i = 0;

 private:
  void Open_Existing(const std::string& FileName, int64_t ASegmentSize);
};

}  // namespace quarvel
