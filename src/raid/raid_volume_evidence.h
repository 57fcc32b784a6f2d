// The second round of the search: file-system structures read from the volume a candidate
// assembles (a virtual image drive over the members). A partition table whose partitions start
// at valid boot sectors, FAT copies that agree, FAT chains that stay within the volume's
// clusters, NTFS MFT records whose stored numbers come in order. Each structure confirms or refutes
// the candidate; the sectors read are counted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drive/low_level_drive.h"

namespace quarvel {

struct TVolumeEvidence {
  double Points = 0;
  int Confirmed = 0;
  int Refuted = 0;
  int64_t SectorsRead = 0;
  std::vector<std::string> Lines;
};

class TRaidVolumeEvidence {
 public:
  // Partitions looked at, extended boot records followed, FAT sectors compared and MFT records
  // read: the bounds of the reads per candidate.
  static constexpr int kMaxPartitions = 16;
  static constexpr int kFatSamples = 16;
  static constexpr int kMftRecords = 16;

  explicit TRaidVolumeEvidence(TLowLevelDrive& Volume) : fVolume(Volume) {}

  TVolumeEvidence Examine();

 private:
  bool Read(int64_t Sector, uint8_t* Buf);
  void Check_Partitions(const uint8_t* Table, std::vector<int64_t>& Volumes);
  void Check_Volume(int64_t Start);
  void Check_Fat(int64_t Start, const uint8_t* Boot);
  void Check_Ntfs(int64_t Start, const uint8_t* Boot);
  void Confirm(double Points, const std::string& Line);
  void Refute(double Points, const std::string& Line);

  TLowLevelDrive& fVolume;
  TVolumeEvidence fResult;
};

}  // namespace quarvel
