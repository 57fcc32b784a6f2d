// Where the partition overlay is drawn over the map: a thin band at the left edge of every row
// in the colour of the partition the row lies in (a lighter tone where the row holds one of the
// file-system regions of that partition's volume: boot sector, FATs, root directory, the MFT's
// first cluster), and a one-pixel outline along the boundary where a partition starts. Only
// rectangles are computed here; the window draws them over the picture, which stays as painted.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/map_surface.h"
#include "engine/pb_hdl.h"

namespace quarvel {

class TPartList;
class TVolumeDescs;

// Sectors First..Last (inclusive) of partition Index (its place in the layout's list).
struct TOverlayExtent {
  int64_t First = 0;
  int64_t Last = 0;
  int Index = 0;
};

struct TOverlayRect {
  int64_t X = 0;
  int64_t Y = 0;
  int64_t W = 0;
  int64_t H = 0;
  TColor Color = 0;
};

class TMapOverlayLayout {
 public:
  static constexpr int kBandWidth = 4;

  // The partitions of a drive (container entries of extended partitions left out) and the
  // regions of the volumes that start at one of them. Either may be nullptr.
  void Set_Drive(const TPartList* Parts, const TVolumeDescs* Volumes);
  void Clear();

  int Count() const { return static_cast<int>(fPartitions.size()); }
  const TOverlayExtent& Partition(int Index) const {
    return fPartitions[static_cast<size_t>(Index)];
  }
  // The partition's number in the drive's list ("#3").
  int Number(int Index) const { return fNumbers[static_cast<size_t>(Index)]; }
  static TColor Partition_Color(int Index);
  static TColor Region_Color(int Index);

  // The rectangles over the picture Map describes, into Out (its memory is reused).
  void Layout(const TPbHdl::TShownMap& Map, std::vector<TOverlayRect>& Out) const;
  // The partition whose band is under pixel (X, Y), -1 when none is.
  int Band_At(const TPbHdl::TShownMap& Map, int64_t X, int64_t Y) const;

 private:
  // The partition row Row of Map lies in (the one holding its first sector, else the first one
  // starting inside it), -1 for none. From is where the search may begin, rows coming in order.
  int Row_Partition(const TPbHdl::TShownMap& Map, int64_t Row, size_t& From) const;
  bool Row_Has_Region(const TPbHdl::TShownMap& Map, int64_t Row, int Index) const;

  std::vector<TOverlayExtent> fPartitions;  // by first sector
  std::vector<int> fNumbers;
  std::vector<TOverlayExtent> fRegions;  // by first sector
};

}  // namespace quarvel
