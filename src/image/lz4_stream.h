// An IMZ image: a chain of segment files (image.imz, image.001, ...), each an 8-byte header
// ("IMZ " and the number L of image bytes it holds) and one LZ4 block that decodes to those L
// bytes. The stream decodes one whole segment at a time into memory, serves reads and writes
// from there and compresses a changed segment back into its file when it leaves memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/large_buffer.h"
#include "image/segmented_stream.h"

namespace quarvel {

class TLZ4Stream : public TSegmentedStream {
 public:
  static constexpr int32_t kMaxWrite = 32768;
  static constexpr int32_t kHeaderSize = 8;
  // The segment size images are written with unless the caller chooses another.
  static constexpr int64_t kDefaultSegmentSize = 268435456;
  // The largest block the LZ4 library compresses in one piece.
  static constexpr int64_t kMaxSegmentSize = 0x7E000000;

  // Opens an existing chain (any mode but fmCreate; ASegmentSize is ignored: segment 0's header
  // says it) or creates a new, empty image (fmCreate) with ASegmentSize bytes per segment.
  // Opening never creates or changes a file; a header that cannot be read or that claims more
  // bytes than its block can hold throws EFOpenError.
  TLZ4Stream(const std::string& FileName, uint16_t AMode, int64_t ASegmentSize,
             int64_t AnExpectedSize);
  ~TLZ4Stream() override;

  // A segment that cannot be decoded throws ENotifyException; the same segment fails again at
  // once on the next read instead of being decoded again.
  int32_t Read(void* Buffer, int32_t Count) override;
  // At most kMaxWrite bytes per call; 0 on a read-only stream.
  int32_t Write(const void* Buffer, int32_t Count) override;
  // Grows only: a smaller size throws EStreamError (segments are never cut).
  void SetSize64(int64_t NewSize) override;
  std::string Info() override;

  // L of the open segment file h; EFOpenError "'%s' contains no valid header. %s." when the
  // header is short, wrong, or claims more than the file's block can decode to.
  int64_t GetSize_by_Header(int h);
  bool Check_LZ4_Header(int h, int32_t& x0, std::string& Err);

  // Loads segment n into the buffer (Load_UC writes the held one back first when changed).
  void Uncompress_Segment(int32_t n);
  void Load_UC(int32_t n);
  // Compresses the held segment back into its file when it changed. Image writers call it
  // before they close the stream, so a failure reaches them instead of a destructor.
  void Flush_UC();
  int32_t Write_to_Segment(const uint8_t* Buffer, int32_t n, int64_t o, int32_t Count);

  int Segment_Handle(int32_t n, char Access);
  void Prepare_Segments(int32_t n);
  void Close_Segment(int32_t n);

 protected:
  // Bytes 0 .. UC_maxo-1 hold the segment; the rest of the buffer is unset and reads as zeros.
  TLargeBuffer UC;
  int32_t UC_i = -1;
  int64_t UC_maxo = 0;
  bool UC_dirty = false;

 private:
  void Open_Existing(const std::string& FileName);
  // L of segment file name (opened and closed here); EFOpenError as GetSize_by_Header. With
  // EmptyAllowed a file shorter than a header is an empty segment (L = 0).
  int64_t Header_Size_Of(const std::string& name, bool EmptyAllowed);
  int64_t Checked_Header(int h, const std::string& name);
  void Reserve_Block(int64_t Bytes);
  // The compressed block of the segment being loaded or written; grows to the largest block
  // so far, never beyond the bound of one segment.
  TLargeBuffer fBlock;
  int64_t fBlockCapacity = 0;
  // The segment whose decoding failed last, and why: reading it again fails at once.
  int32_t fFailedSegment = -1;
  std::string fFailedReason;
};

}  // namespace quarvel
