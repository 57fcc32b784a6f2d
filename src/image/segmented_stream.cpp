/*
 * Keeps a stream's segment files as two parallel vectors, fFileNames and FHandle, indexed by
 * segment number, and maps byte positions to segments by dividing by the fixed segment size.
 * Create_First_Segment resets both vectors to a single closed entry, and Close_Handles, also run
 * by the destructor, closes every open handle and empties FHandle.
 */
#include "image/segmented_stream.h"

#include <unistd.h>

#include <algorithm>

#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "image/segment_files.h"

namespace quarvel {

TSegmentedStream::~TSegmentedStream() {
  Close_Handles();
}

void TSegmentedStream::Create_First_Segment(const std::string& FileName, int64_t AnExpectedSize) {
  std::string name = FileName;
  // The folder must exist before the free space of its file system can be checked; only
  // min(AnExpectedSize, fSegmentSize) bytes are asked for, since segment 0 holds no more than one
  // segment.
  if (!Ensure_Directory(Extract_File_Path(name))) throw EAbort("Operation aborted");
  // The user may choose another name here when the disk is too small.
  if (!Check_Free_Space(name, std::min(AnExpectedSize, fSegmentSize)))
    throw EAbort("Operation aborted");
  if (!Create_Segment_File(name)) throw EFCreateError(Format("Cannot create file %s", {name}));
  fFileNames.assign(1, name);
  // -1: the file has been created but is not kept open.
  FHandle.assign(1, -1);
  fSize64 = 0;
  fPos64 = 0;
  Mode = fmOpenReadWrite;
  fReadOnly = false;
}

void TSegmentedStream::Close_Handles() {
  for (int& h : FHandle) {
    if (h != -1) close(h);
    h = -1;
  }
  FHandle.clear();
}

std::string TSegmentedStream::GetSegmentName(int32_t Index) {
  if (Index < 0 || Index >= static_cast<int32_t>(fFileNames.size())) return {};
  return fFileNames[static_cast<size_t>(Index)];
}

int64_t TSegmentedStream::GetSegmentSize(int32_t Index) {
  const auto count = static_cast<int32_t>(fFileNames.size());
  if (Index < 0 || Index >= count) return 0;
  if (count == 1) return Size64();
  if (Index < count - 1) return fSegmentSize;
  // Example: segment size 100, stream size 250, three names: indexes 0 and 1 give 100 and index 2
  // gives 250 - 200 = 50; a size short of the full segments gives 0 rather than a negative count.
  return std::max<int64_t>(0, Size64() - (count - 1) * fSegmentSize);
}

int32_t TSegmentedStream::Segment_Count() {
  return static_cast<int32_t>(fFileNames.size());
}

std::string TSegmentedStream::Current_Segment_Name() {
  const int64_t segment = fPos64 / fSegmentSize;
  if (segment >= static_cast<int64_t>(fFileNames.size())) return {};
  return fFileNames[static_cast<size_t>(segment)];
}

std::string TSegmentedStream::Handle_Name(int h) const {
  for (size_t i = 0; i < FHandle.size(); ++i)
    if (FHandle[i] == h) return fFileNames[i];
  return {};
}

std::string TSegmentedStream::Name_Or(const char* NoName) {
  const std::string name = GetSegmentName(0);
  return name.empty() ? std::string(NoName) : name;
}

}  // namespace quarvel
