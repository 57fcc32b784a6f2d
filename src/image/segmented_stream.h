// A stream whose bytes live in a chain of segment files (image.img, image.001, ...): the file
// names, their lazily opened handles and the segment arithmetic that raw and LZ4 segment images
// share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/stream64.h"

namespace quarvel {

class TSegmentedStream : public TStream64 {
 public:
  ~TSegmentedStream() override;

  // The name, or "" when Index is no segment.
  std::string GetSegmentName(int32_t Index) override;
  // Full segments hold the segment size; the last one the rest of the stream's size.
  int64_t GetSegmentSize(int32_t Index) override;
  int32_t Segment_Count() override;
  // Name of the segment that holds the position, "" beyond the last segment.
  std::string Current_Segment_Name();
  int64_t Segment_Size() const { return fSegmentSize; }
  uint16_t Open_Mode() const { return Mode; }

 protected:
  TSegmentedStream(uint16_t AMode, int64_t ASegmentSize)
      : fSegmentSize(ASegmentSize), Mode(AMode) {}
  // Makes FileName a new, empty file as segment 0 of an empty stream opened for reading and
  // writing, after the folder and free-space questions (AnExpectedSize bytes are about to be
  // written); a declined question throws EAbort, a failed creation EFCreateError.
  void Create_First_Segment(const std::string& FileName, int64_t AnExpectedSize);
  void Close_Handles();
  // Name of the segment whose handle is h, for messages.
  std::string Handle_Name(int h) const;
  // The name of segment 0, or NoName when there is none.
  std::string Name_Or(const char* NoName);

  std::vector<int> FHandle;  // one per segment, -1 while closed
  std::vector<std::string> fFileNames;
  int64_t fSegmentSize;
  uint16_t Mode;
};

}  // namespace quarvel
