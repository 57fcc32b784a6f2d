// The figures of a selected sector range: its extent, the mean entropy of its sectors, the share
// of each structure class of the "Data type" view and the share of sectors that cannot be read.
// They come from the value cache; what it does not hold yet is evaluated on the way.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/data_type_classes.h"

namespace quarvel {

class TColors;

struct TSelectionStats {
  int64_t First = 0;
  int64_t Last = -1;
  // Sectors with an entropy value, and those that could not be read.
  int64_t Readable = 0;
  int64_t Unreadable = 0;
  // The mean of the entropy statistic (0..1) over the readable sectors.
  double MeanEntropy = 0.0;
  // Readable sectors per class number; a data-type cell of no known class counts in Other.
  std::array<int64_t, kDataTypeClassCount> Classes{};
  int64_t Other = 0;
  // False when the evaluation was stopped: the figures then cover First..Last_Done only.
  bool Complete = true;
  int64_t Last_Done = -1;

  int64_t Sectors() const { return Last - First + 1; }
  // Share of Count in the sectors counted, 0 for none.
  double Share(int64_t Count) const;
};

// Called while sectors are evaluated that the cache did not hold: Done of Total sectors are
// through. False stops the walk.
using TStatsProgress = std::function<bool(int64_t Done, int64_t Total)>;

// The figures of sectors First..Last (inclusive, inside the source's window). Cells missing from
// the cache are evaluated through Colors and stay cached.
TSelectionStats Selection_Stats(TColors& Colors, int64_t First, int64_t Last,
                                const TStatsProgress& Progress = {});

// The classes a range can hold, in the order the figures list them.
inline constexpr std::array<DataTypeClass, 7> kStatsClasses = {
    dt_None,    dt_DirStart, dt_DirContinuing, dt_FileStart, dt_BootOrPartition,
    dt_NtIndex, dt_MftEntry};

// The figures as lines of text, the same in the window and on the command line.
std::string Selection_Stats_Text(const TSelectionStats& Stats);
// One line: "Selection 22,528-23,551: 1,024 sectors (512 KB), entropy 0.42, unreadable 0.0 %".
std::string Selection_Summary(const TSelectionStats& Stats);

}  // namespace quarvel
