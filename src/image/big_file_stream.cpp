#include "image/big_file_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "foundation/error_codes.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "image/segment_files.h"

namespace quarvel {

namespace {

constexpr int64_t kMaxSegmentIndex = std::numeric_limits<int32_t>::max();

[[noreturn]] void Raise_Open_Error(const std::string& name, int error) {
  throw EFOpenErrorCode(Format("Cannot open file %s. %s.", {name, System_Error_Message(error)}),
                        error);
}

[[noreturn]] void Raise_Silent_Abort() {
  throw EAbort("Operation aborted");
}

}  // namespace

TBigFileStream::TBigFileStream(const std::string& FileName, uint16_t AMode, int64_t ASegmentSize,
                               int64_t AnExpectedSize)
    : TSegmentedStream(AMode, ASegmentSize) {
  Assert(ASegmentSize > 0, "TBigFileStream: segment size must be positive", "big_file_stream",
         __LINE__);
  if (AMode == fmCreate)
    Create_First_Segment(FileName, AnExpectedSize);
  else
    Open_Existing(FileName, ASegmentSize);
}

void TBigFileStream::Open_Existing(const std::string& FileName, int64_t ASegmentSize) {
  fFileNames.assign(1, FileName);
  FHandle.assign(1, -1);
  fReadOnly = Mode_Access(Mode) == fmOpenRead;

  int error = 0;
  int h = Open_Segment_File(FileName, Mode, error);
  if (h < 0) Raise_Open_Error(FileName, error);
  const int64_t s0 = Handle_File_Size(h);
  close(h);
  int64_t total = s0;

  // A file of exactly one fragment's size may be the first of several. The chain is as long
  // as the fragments that exist (or the user finds) and ends at the first one that is not
  // full, so it cannot run on by itself.
  if (s0 == ASegmentSize) {
    for (int64_t n = 1; n <= kMaxSegmentIndex; ++n) {
      std::string name = Segment_File_Name(fFileNames.back(), n);
      bool found = true;
      while (found && !File_Exists(name)) found = Ask_Select_Segment(name);
      if (!found) break;
      h = Open_Segment_File(name, Mode, error);
      if (h < 0) Raise_Open_Error(name, error);
      const int64_t size = Handle_File_Size(h);
      close(h);
      // Bytes beyond the fragment size could never be addressed: segment n+1 starts there.
      const int64_t usable = std::min(size, ASegmentSize);
      if (__builtin_add_overflow(total, usable, &total)) break;
      fFileNames.push_back(name);
      FHandle.push_back(-1);
      if (size != ASegmentSize) break;
    }
  }
  if (s0 > ASegmentSize) fSegmentSize = kSingleFileSegmentSize;
  fSize64 = total;
  fPos64 = 0;
}

TBigFileStream::~TBigFileStream() {
  try {
    Cache_Flush();
  } catch (const Exception&) {
    // The failed flush has been shown to the user already; a destructor cannot pass it on.
  }
  WC.reset();
  Close_Handles();
  fFileNames.clear();
}

int TBigFileStream::Segment_Handle(int32_t n, char Access) {
  const auto count = static_cast<int32_t>(fFileNames.size());
  if (Access == 'w' && !fReadOnly && n >= count) Prepare_Segments(n);
  if (n < 0 || n >= static_cast<int32_t>(fFileNames.size())) return -1;
  if (FHandle[n] == -1) {
    int error = 0;
    FHandle[n] = Open_Segment_File(fFileNames[n], Mode, error);
  }
  return FHandle[n];
}

void TBigFileStream::Prepare_Segments(int32_t n) {
  // Every segment but the last is full already (the fragment chain ends at the first short
  // one, and segments made here are padded), so the work starts at the last one.
  const auto first = static_cast<int32_t>(std::max<size_t>(fFileNames.size(), 1) - 1);
  for (int32_t i = first; i <= n; ++i) {
    if (i >= static_cast<int32_t>(fFileNames.size())) {
      std::string name = Segment_File_Name(fFileNames[i - 1], i);
      if (!Check_Free_Space(name, fSegmentSize) || !Create_Segment_File(name))
        throw EFCreateError(Format("Cannot create file %s", {name}));
      fFileNames.push_back(name);
      FHandle.push_back(-1);
    }
    if (FHandle[i] == -1) {
      int error = 0;
      FHandle[i] = Open_Segment_File(fFileNames[i], Mode, error);
      if (FHandle[i] == -1)
        throw EFOpenErrorCode(Format("Cannot open file %s", {fFileNames[i]}), error);
    }
    if (i < n && Handle_File_Size(FHandle[i]) < fSegmentSize) {
      const uint8_t zero = 0;
      if (pwrite(FHandle[i], &zero, 1, fSegmentSize - 1) != 1)
        throw EStreamError(Format("Could not enlarge %s", {fFileNames[i]}));
    }
  }
}

int32_t TBigFileStream::Read(void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  if (!Cache_Flush()) return 0;
  auto* out = static_cast<uint8_t*>(Buffer);
  int32_t done = 0;
  while (done < Count) {
    const int64_t segment = fPos64 / fSegmentSize;
    const int64_t offset = fPos64 % fSegmentSize;
    if (segment > kMaxSegmentIndex) break;
    const int h = Segment_Handle(static_cast<int32_t>(segment), 'r');
    if (h < 0) break;
    const int64_t want = std::min<int64_t>(Count - done, fSegmentSize - offset);
    ssize_t got;
    do {
      got = pread(h, out + done, static_cast<size_t>(want), offset);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) break;
    fPos64 += got;
    done += static_cast<int32_t>(got);
  }
  return done;
}

int32_t TBigFileStream::Write(const void* Buffer, int32_t Count) {
  Assert(Count >= 0 && Count <= kWriteCacheSize,
         "TBigFileStream.Write: at most 32768 bytes per call", "big_file_stream", __LINE__);
  if (fReadOnly || Count == 0) return 0;
  const auto* in = static_cast<const uint8_t*>(Buffer);
  int32_t done = 0;
  while (done < Count) {
    const int64_t segment = fPos64 / fSegmentSize;
    const int64_t offset = fPos64 % fSegmentSize;
    if (segment > kMaxSegmentIndex) break;
    const int h = Segment_Handle(static_cast<int32_t>(segment), 'w');
    if (h < 0) break;
    const auto step = static_cast<int32_t>(
        std::min<int64_t>({Count - done, fSegmentSize - offset, kWriteCacheSize}));
    const int32_t took = Cache_Write(h, offset, in + done, step);
    if (took == 0) break;
    fPos64 += took;
    done += took;
    if (fPos64 > fSize64) fSize64 = fPos64;
  }
  return done;
}

int32_t TBigFileStream::Cache_Write(int h, int64_t o, const void* Buffer, int32_t NumBytes) {
  Assert(NumBytes >= 0 && NumBytes <= kWriteCacheSize,
         "TBigFileStream.Cache_Write: more bytes than the cache holds", "big_file_stream",
         __LINE__);
  if (!WC) WC = std::make_unique_for_overwrite<uint8_t[]>(kWriteCacheSize);
  const bool appends = h == WC_h && WC_i + NumBytes <= kWriteCacheSize && o == WC_o + WC_i;
  if (!appends) {
    if (!Cache_Flush()) return 0;
    WC_h = h;
    WC_o = o;
    WC_i = 0;
  }
  memcpy(WC.get() + WC_i, Buffer, static_cast<size_t>(NumBytes));
  WC_i += NumBytes;
  if (WC_i == kWriteCacheSize && !Cache_Flush()) return 0;
  return NumBytes;
}

bool TBigFileStream::Cache_Flush() {
  if (!WC || WC_h == -1 || WC_i == 0) return true;
  const int h = WC_h;
  const int64_t o = WC_o;
  const int32_t n = WC_i;
  // Emptied first, so a failure below cannot leave stale bytes to be written again later.
  WC_h = -1;
  WC_o = 0;
  WC_i = 0;
  int32_t written = 0;
  int error = 0;
  while (written < n) {
    const ssize_t r = pwrite(h, WC.get() + written, static_cast<size_t>(n - written), o + written);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      error = errno;
      break;
    }
    if (r == 0) break;
    written += static_cast<int32_t>(r);
  }
  if (error != 0) {
    // The message names the file the bytes were meant for, which need not be the one at the
    // current position.
    Show_Message(Format("Could not flush write buffer for '%s'. %s.",
                        {Handle_Name(h), System_Error_Message(error)}) +
                     " (XR#600)",
                 TMsgDlgType::mtError, mbCancel);
    Raise_Silent_Abort();
  }
  return written == n;
}

void TBigFileStream::Flush() {
  Cache_Flush();
}

void TBigFileStream::SetSize64(int64_t NewSize) {
  if (fReadOnly)
    throw EStreamError(Format("Cannot change size of read-only stream %s", {GetSegmentName(0)}));
  Assert(NewSize >= 0, "TBigFileStream.SetSize64: negative size", "big_file_stream", __LINE__);
  if (NewSize > fSize64) {
    Seek64(NewSize - 1, 0);
    const uint8_t zero = 0;
    if (Write(&zero, 1) == 1) fSize64 = NewSize;
    return;
  }
  // Cached bytes past the cut would grow the file again when they are written out later.
  Cache_Flush();
  Seek64(NewSize, 0);
  const int64_t segment = NewSize / fSegmentSize;
  const int64_t offset = NewSize % fSegmentSize;
  const int h =
      segment <= kMaxSegmentIndex ? Segment_Handle(static_cast<int32_t>(segment), 'r') : -1;
  if (h >= 0 && ftruncate(h, offset) != 0) {
    const int error = errno;
    throw EOSError(Format("System Error.  Code: %d.\r\n%s", {error, System_Error_Message(error)}),
                   error);
  }
  // Fragments after the cut hold nothing of the stream any more; left behind, they would be
  // taken for its continuation the next time it is opened.
  const size_t keep = std::min<size_t>(fFileNames.size(), static_cast<size_t>(segment) + 1);
  for (size_t i = keep; i < fFileNames.size(); ++i) {
    if (FHandle[i] != -1) close(FHandle[i]);
    unlink(fFileNames[i].c_str());
  }
  fFileNames.resize(keep);
  FHandle.resize(keep);
  fSize64 = NewSize;
}

std::string TBigFileStream::Info() {
  return Name_Or("TBigFileStream - no name assigned");
}

}  // namespace quarvel
