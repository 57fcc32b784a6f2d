#include "image/lz4_stream.h"

#include <lz4.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "foundation/error_codes.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/little_endian.h"
#include "image/segment_files.h"

namespace quarvel {

namespace {

constexpr uint8_t kMagic[4] = {'I', 'M', 'Z', ' '};
constexpr int64_t kMaxSegmentIndex = std::numeric_limits<int32_t>::max();

// The most bytes LZ4 needs for a block of L input bytes (its compression bound, in 64 bits).
int64_t Block_Bound(int64_t L) {
  return L + L / 255 + 16;
}

// Why a segment header claiming L image bytes cannot belong to a block of block_len bytes; ""
// when it can. An LZ4 block never decodes to more than 255 times its length, so a tiny file
// cannot make the reader allocate a huge segment, and no conforming compressor makes a block
// larger than the bound of its input.
std::string Length_Problem(int64_t L, int64_t block_len) {
  if (L < 0) return Format("IMZ header error: negative segment size %d", {L});
  if (L > 255 * block_len)
    return Format("IMZ header error: %d bytes cannot come from a block of %d bytes",
                  {L, block_len});
  if (block_len > Block_Bound(L))
    return Format("IMZ header error: a block of %d bytes is too long for %d bytes", {block_len, L});
  return {};
}

[[noreturn]] void Raise_No_Header(const std::string& name, const std::string& reason) {
  throw EFOpenError(Format("'%s' contains no valid header. %s.", {name, reason}));
}

[[noreturn]] void Raise_Open_Error(const std::string& name, int error) {
  throw EFOpenError(Format("Cannot open file %s. %s.", {name, System_Error_Message(error)}));
}

// Reads Count bytes at Offset; the bytes read, -1 with errno on a failure.
int64_t Read_At(int h, uint8_t* Buffer, int64_t Count, int64_t Offset) {
  int64_t done = 0;
  while (done < Count) {
    const ssize_t r = pread(h, Buffer + done, static_cast<size_t>(Count - done), Offset + done);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    done += r;
  }
  return done;
}

// Writes all Count bytes at Offset; the system's error number, 0 on success.
int Write_At(int h, const uint8_t* Buffer, int64_t Count, int64_t Offset) {
  int64_t done = 0;
  while (done < Count) {
    const ssize_t r = pwrite(h, Buffer + done, static_cast<size_t>(Count - done), Offset + done);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return errno;
    if (r == 0) return EIO;
    done += r;
  }
  return 0;
}

}  // namespace

TLZ4Stream::TLZ4Stream(const std::string& FileName, uint16_t AMode, int64_t ASegmentSize,
                       int64_t AnExpectedSize)
    : TSegmentedStream(AMode, 0) {
  if (AMode == fmCreate) {
    if (ASegmentSize <= 0 || ASegmentSize > kMaxSegmentSize)
      throw EStreamError(
          Format("Invalid IMZ segment size %d (1 to %d bytes)", {ASegmentSize, kMaxSegmentSize}));
    fSegmentSize = ASegmentSize;
    Create_First_Segment(FileName, AnExpectedSize);
  } else {
    Open_Existing(FileName);
  }
}

void TLZ4Stream::Open_Existing(const std::string& FileName) {
  fReadOnly = Mode_Access(Mode) == fmOpenRead;
  fFileNames.assign(1, FileName);
  FHandle.assign(1, -1);
  fSegmentSize = Header_Size_Of(FileName, false);
  // Segment 0 is as large as every full segment: a size of 0 would make every position
  // its own segment.
  if (fSegmentSize == 0) Raise_No_Header(FileName, "IMZ header error: segment size 0");
  int64_t total = fSegmentSize;
  for (int64_t n = 1; n <= kMaxSegmentIndex; ++n) {
    std::string name = Segment_File_Name(fFileNames.back(), n);
    bool found = File_Exists(name);
    // A missing second file is a one-file image; a missing later one was lost or moved.
    if (n >= 2)
      while (!found) {
        if (!Ask_Select_Segment(name)) break;
        found = File_Exists(name);
      }
    if (!found) break;
    // A later segment file created but never written holds no bytes yet and ends the chain.
    const int64_t L = Header_Size_Of(name, true);
    if (L > fSegmentSize)
      Raise_No_Header(name, Format("IMZ header error: segment size %d exceeds %d of the first "
                                   "segment",
                                   {L, fSegmentSize}));
    fFileNames.push_back(name);
    FHandle.push_back(-1);
    total += L;
    if (L != fSegmentSize) break;
  }
  fSize64 = total;
  fPos64 = 0;
}

TLZ4Stream::~TLZ4Stream() {
  try {
    Flush_UC();
  } catch (const Exception&) {
    // Writers flush before closing and hear of a failure there; a destructor cannot pass it on.
  }
}

int64_t TLZ4Stream::Header_Size_Of(const std::string& name, bool EmptyAllowed) {
  int error = 0;
  const int h = Open_Segment_File(name, fmOpenRead, error);
  if (h < 0) Raise_Open_Error(name, error);
  const struct TCloser {
    int h;
    ~TCloser() { close(h); }
  } closer{h};
  if (EmptyAllowed && Handle_File_Size(h) < kHeaderSize) return 0;
  return Checked_Header(h, name);
}

int64_t TLZ4Stream::GetSize_by_Header(int h) {
  return Checked_Header(h, Handle_Name(h));
}

int64_t TLZ4Stream::Checked_Header(int h, const std::string& name) {
  const int64_t size = Handle_File_Size(h);
  if (size < kHeaderSize) Raise_No_Header(name, Format("Size is less than %d", {kHeaderSize}));
  int32_t L = 0;
  std::string err;
  if (!Check_LZ4_Header(h, L, err)) Raise_No_Header(name, err);
  const std::string problem = Length_Problem(L, size - kHeaderSize);
  if (!problem.empty()) Raise_No_Header(name, problem);
  return L;
}

bool TLZ4Stream::Check_LZ4_Header(int h, int32_t& x0, std::string& Err) {
  x0 = 0;
  if (h < 0) {
    Err = "IMZ header error: invalid handle";
    return false;
  }
  uint8_t header[kHeaderSize];
  if (Read_At(h, header, kHeaderSize, 0) != kHeaderSize ||
      std::memcmp(header, kMagic, sizeof kMagic) != 0) {
    Err = "IMZ header error: FileRead failure";
    return false;
  }
  x0 = static_cast<int32_t>(Le32(header + 4));
  Err = "OK";
  return true;
}

int TLZ4Stream::Segment_Handle(int32_t n, char Access) {
  if (Access == 'w' && !fReadOnly && n >= static_cast<int32_t>(fFileNames.size()))
    Prepare_Segments(n);
  if (n < 0 || n >= static_cast<int32_t>(fFileNames.size())) return -1;
  if (FHandle[n] == -1) {
    int error = 0;
    FHandle[n] = Open_Segment_File(fFileNames[n], Mode, error);
  }
  return FHandle[n];
}

void TLZ4Stream::Prepare_Segments(int32_t n) {
  // Compressed segments have no fixed file size: nothing is padded, new files start empty and
  // receive their block when the writer leaves them.
  for (auto i = static_cast<int32_t>(fFileNames.size()); i <= n; ++i) {
    std::string name = Segment_File_Name(fFileNames[i - 1], i);
    if (!Check_Free_Space(name, fSegmentSize) || !Create_Segment_File(name))
      throw EFCreateError(Format("Cannot create file %s", {name}));
    fFileNames.push_back(name);
    FHandle.push_back(-1);
  }
  if (n >= 0 && n < static_cast<int32_t>(fFileNames.size()) && FHandle[n] == -1) {
    int error = 0;
    FHandle[n] = Open_Segment_File(fFileNames[n], Mode, error);
    if (FHandle[n] == -1) throw EFOpenError(Format("Cannot open file %s", {fFileNames[n]}));
  }
}

void TLZ4Stream::Close_Segment(int32_t n) {
  if (n < 0 || n >= static_cast<int32_t>(FHandle.size()) || FHandle[n] == -1) return;
  close(FHandle[n]);
  FHandle[n] = -1;
}

void TLZ4Stream::Uncompress_Segment(int32_t n) {
  if (UC_i == n) return;
  if (n == fFailedSegment) throw ENotifyException(fFailedReason);
  if (!UC) UC = Make_Large_Buffer(static_cast<size_t>(fSegmentSize));
  // Until this segment is fully decoded the buffer belongs to none.
  UC_i = -1;
  UC_maxo = 0;
  UC_dirty = false;
  const int h = Segment_Handle(n, fReadOnly ? 'r' : 'w');
  const int64_t file_size = Handle_File_Size(h);
  if (h < 0 || file_size < kHeaderSize) {
    UC_i = n;
    return;
  }
  try {
    const int64_t L = GetSize_by_Header(h);
    if (L > fSegmentSize)
      throw ENotifyException(
          Format("IMZ Error: segment %d holds %d bytes, more than the segment size %d",
                 {n, L, fSegmentSize}));
    // GetSize_by_Header bounds the block by L, and L by the segment size.
    const int64_t block_len = file_size - kHeaderSize;
    Reserve_Block(block_len);
    const int64_t got = Read_At(h, fBlock.get(), block_len, kHeaderSize);
    if (got < 0) throw ENotifyException("IMZ FileRead error");
    if (got != block_len)
      throw ENotifyException("IMZ Error: FileRead failed to read the requested data");
    const int decoded = LZ4_decompress_safe(reinterpret_cast<const char*>(fBlock.get()),
                                            reinterpret_cast<char*>(UC.get()),
                                            static_cast<int>(block_len), static_cast<int>(L));
    if (decoded != L)
      throw ENotifyException("IMZ Error: Decompressed size mismatches expected size");
    UC_maxo = L;
  } catch (const Exception& e) {
    fFailedSegment = n;
    fFailedReason = e.Message();
    throw;
  }
  UC_i = n;
}

void TLZ4Stream::Load_UC(int32_t n) {
  if (UC_i == n) return;
  Flush_UC();
  Uncompress_Segment(n);
}

void TLZ4Stream::Flush_UC() {
  if (UC_i < 0 || !UC || !UC_dirty || UC_maxo <= 0) return;
  Assert(UC_maxo <= fSegmentSize, "TLZ4Stream.Flush_UC: more bytes than a segment holds",
         "lz4_stream", __LINE__);
  // The block buffer of the reader serves as the writer's: one segment's bound at most.
  const int64_t capacity = kHeaderSize + Block_Bound(UC_maxo);
  Reserve_Block(capacity);
  uint8_t* out = fBlock.get();
  std::memcpy(out, kMagic, sizeof kMagic);
  Put_Le32(out + 4, static_cast<uint32_t>(UC_maxo));
  const int block = LZ4_compress_default(
      reinterpret_cast<const char*>(UC.get()), reinterpret_cast<char*>(out + kHeaderSize),
      static_cast<int>(UC_maxo), static_cast<int>(capacity - kHeaderSize));
  if (block <= 0) throw ENotifyException("IMZ Error: LZ4 compression failed");
  const int h = Segment_Handle(UC_i, 'w');
  if (h < 0) throw EFOpenError(Format("Cannot open file %s", {GetSegmentName(UC_i)}));
  const int64_t length = kHeaderSize + block;
  int error = Write_At(h, out, length, 0);
  if (error == 0 && ftruncate(h, length) != 0) error = errno;
  if (error == 0 && fdatasync(h) != 0) error = errno;
  if (error != 0)
    throw ENotifyException(Format("IMZ FileWrite error. %s: %s.",
                                  {GetSegmentName(UC_i), System_Error_Message(error)}));
  Close_Segment(UC_i);
  UC_dirty = false;
}

void TLZ4Stream::Reserve_Block(int64_t Bytes) {
  if (fBlockCapacity >= Bytes) return;
  fBlock = Make_Large_Buffer(static_cast<size_t>(Bytes));
  fBlockCapacity = Bytes;
}

int32_t TLZ4Stream::Write_to_Segment(const uint8_t* Buffer, int32_t n, int64_t o, int32_t Count) {
  Load_UC(n);
  const auto step = static_cast<int32_t>(std::min<int64_t>(Count, fSegmentSize - o));
  if (step <= 0) return 0;
  // Bytes between the segment's end so far and this write become zeros.
  if (o > UC_maxo) std::memset(UC.get() + UC_maxo, 0, static_cast<size_t>(o - UC_maxo));
  std::memcpy(UC.get() + o, Buffer, static_cast<size_t>(step));
  UC_dirty = true;
  UC_maxo = std::max(UC_maxo, o + step);
  return step;
}

int32_t TLZ4Stream::Read(void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  auto* out = static_cast<uint8_t*>(Buffer);
  int32_t done = 0;
  while (done < Count) {
    const int64_t n = fPos64 / fSegmentSize;
    const int64_t o = fPos64 % fSegmentSize;
    if (n > kMaxSegmentIndex || Segment_Handle(static_cast<int32_t>(n), 'r') < 0) break;
    Load_UC(static_cast<int32_t>(n));
    const auto step = static_cast<int32_t>(std::min<int64_t>(Count - done, fSegmentSize - o));
    // Only the segment's L bytes are held; what lies beyond them reads as zeros.
    const auto held = static_cast<int32_t>(std::clamp<int64_t>(UC_maxo - o, 0, step));
    std::memcpy(out + done, UC.get() + o, static_cast<size_t>(held));
    std::memset(out + done + held, 0, static_cast<size_t>(step - held));
    fPos64 += step;
    done += step;
  }
  return done;
}

int32_t TLZ4Stream::Write(const void* Buffer, int32_t Count) {
  Assert(Count >= 0 && Count <= kMaxWrite, "TLZ4Stream.Write: at most 32768 bytes per call",
         "lz4_stream", __LINE__);
  if (fReadOnly || Count == 0) return 0;
  const auto* in = static_cast<const uint8_t*>(Buffer);
  int32_t done = 0;
  while (done < Count) {
    const int64_t n = fPos64 / fSegmentSize;
    const int64_t o = fPos64 % fSegmentSize;
    if (n > kMaxSegmentIndex) break;
    const auto step = static_cast<int32_t>(std::min<int64_t>(Count - done, fSegmentSize - o));
    const int32_t took = Write_to_Segment(in + done, static_cast<int32_t>(n), o, step);
    if (took == 0) break;
    fPos64 += took;
    done += took;
    if (fPos64 > fSize64) fSize64 = fPos64;
  }
  return done;
}

void TLZ4Stream::SetSize64(int64_t NewSize) {
  if (fReadOnly)
    throw EStreamError(Format("Cannot change size of read-only stream %s", {GetSegmentName(0)}));
  if (NewSize < fSize64)
    throw EStreamError(Format("Cannot shrink compressed stream %s", {GetSegmentName(0)}));
  if (NewSize == fSize64) return;
  Seek64(NewSize - 1, 0);
  const uint8_t zero = 0;
  Write(&zero, 1);
}

std::string TLZ4Stream::Info() {
  return Name_Or("TLZ4Stream - no name assigned");
}

}  // namespace quarvel
