/*
 * Lays out the coloured overlay of a map. A band at the left edge marks the partition each grid
 * row shows, and is lighter where the row also holds one of that partition's file-system
 * structures; a stepped outline marks where each partition begins. Set_Drive must run first. It
 * keeps the partitions sorted by first sector with their position as Index, their numbers in the
 * same order, and the structure regions found from the volumes. Layout and Band_At then read only
 * that state and a TShownMap.
 */
#include "engine/map_overlay_layout.h"

#include <algorithm>
#include <array>

#include "drive/part_item.h"
#include "drive/part_list.h"
#include "drive/partition_types.h"
#include "fs/volume_descs.h"

namespace quarvel {

namespace {

// Colours that stand apart from each other and from the dark violet most of a map shows.
constexpr std::array<TColor, 8> kPalette = {RGB_Color(230, 25, 75),  RGB_Color(60, 180, 75),
                                            RGB_Color(0, 130, 200),  RGB_Color(245, 130, 48),
                                            RGB_Color(170, 110, 40), RGB_Color(70, 240, 240),
                                            RGB_Color(240, 50, 230), RGB_Color(128, 128, 0)};

// Mean of c and 255, rounded up: 0 gives 128, and 255 stays 255.
uint8_t Halfway_To_White(uint8_t c) {
  return static_cast<uint8_t>((c + 255 + 1) / 2);
}

// First sector shown on grid row Row of Map, and the last one.
int64_t Row_First(const TPbHdl::TShownMap& Map, int64_t Row) {
  // Example: Offset 0, TL 100, W 50, Step 8, row 2 start at point 200, which is sector 1600.
  return Map.Offset + (Map.TL + Row * Map.W) * Map.Step;
}
int64_t Row_Last(const TPbHdl::TShownMap& Map, int64_t Row) {
  // The sector where the row's last point begins, not the last sector that point covers; with the
  // numbers above, point 249 gives sector 1992.
  return Map.Offset + (Map.TL + Row * Map.W + Map.W - 1) * Map.Step;
}

// First and Last are inclusive; an empty region is dropped.
void Add_Region(std::vector<TOverlayExtent>& Out, int64_t First, int64_t Count, int Index) {
  if (Count > 0) Out.push_back({First, First + Count - 1, Index});
}

}  // namespace

// Colours repeat every eight indices.
TColor TMapOverlayLayout::Partition_Color(int Index) {
  return kPalette[static_cast<size_t>(Index) % kPalette.size()];
}

TColor TMapOverlayLayout::Region_Color(int Index) {
  const TColor c = Partition_Color(Index);
  return RGB_Color(Halfway_To_White(Red_Of(c)), Halfway_To_White(Green_Of(c)),
                   Halfway_To_White(Blue_Of(c)));
}

void TMapOverlayLayout::Clear() {
  fPartitions.clear();
  fNumbers.clear();
  fRegions.clear();
}

void TMapOverlayLayout::Set_Drive(const TPartList* Parts, const TVolumeDescs* Volumes) {
  Clear();
  for (int i = 0; Parts && i < Parts->Count(); ++i) {
    const TPartItem* item = Parts->Get_PartItem(i);
    // A container holds the logical partitions, which have bands of their own.
    if (item->Sectors <= 0 || item->PartitionNumber <= 0 ||
        Is_Extended_Container(item->PartitionType) || item->PartitionType == kGptProtectiveType)
      continue;
    // Index is filled in after sorting.
    fPartitions.push_back({item->StartSector, item->StartSector + item->Sectors - 1, 0});
    fNumbers.push_back(item->PartitionNumber);
  }
  // A list of positions is sorted so that fPartitions and fNumbers stay paired; stable_sort keeps
  // list order among partitions with the same start.
  std::vector<size_t> order(fPartitions.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return fPartitions[a].First < fPartitions[b].First; });
  std::vector<TOverlayExtent> sorted;
  std::vector<int> numbers;
  for (size_t i : order) {
    sorted.push_back(fPartitions[i]);
    // Index becomes the sorted position, which chooses the colour and ties regions to their band.
    sorted.back().Index = static_cast<int>(sorted.size() - 1);
    numbers.push_back(fNumbers[i]);
  }
  fPartitions = std::move(sorted);
  fNumbers = std::move(numbers);

  for (int v = 0; Volumes && v < Volumes->Count(); ++v) {
    const TVolumeDesc& d = Volumes->Get(v);
    // A volume belongs to the partition that starts at its first sector; a volume starting
    // anywhere else gets no regions.
    const auto owner = std::find_if(fPartitions.begin(), fPartitions.end(),
                                    [&](const TOverlayExtent& p) { return p.First == d.Sector0; });
    if (owner == fPartitions.end()) continue;
    const int index = owner->Index;
    Add_Region(fRegions, d.Sector0, 1, index);
    // A volume of FS 7 is marked by one cluster at its Mft1stCluster. Other volumes get two FAT
    // copies, then the root directory: one cluster when FS is 32, otherwise everything up to
    // DataRegion.
    if (d.FS == 7) {
      Add_Region(fRegions, d.Cluster0 + d.Mft1stCluster * d.ClusterSize, d.ClusterSize, index);
      continue;
    }
    Add_Region(fRegions, d.Fat1, 2 * d.SecsInFat, index);
    if (d.FS == 32)
      Add_Region(fRegions, d.RootDirSector, d.ClusterSize, index);
    else
      Add_Region(fRegions, d.RootDirSector, d.DataRegion - d.RootDirSector, index);
  }
  // Sorted by start, so Row_Has_Region can stop at the first region past a row.
  std::sort(fRegions.begin(), fRegions.end(),
            [](const TOverlayExtent& a, const TOverlayExtent& b) { return a.First < b.First; });
}

// From only moves forward, so rows asked top to bottom walk the partitions once. It skips
// partitions ending before the row and returns the first one reaching into it, so a row spanning
// two partitions shows the earlier one.
int TMapOverlayLayout::Row_Partition(const TPbHdl::TShownMap& Map, int64_t Row,
                                     size_t& From) const {
  const int64_t first = Row_First(Map, Row);
  const int64_t last = Row_Last(Map, Row);
  while (From < fPartitions.size() && fPartitions[From].Last < first) ++From;
  if (From < fPartitions.size() && fPartitions[From].First <= last) return fPartitions[From].Index;
  return -1;
}

bool TMapOverlayLayout::Row_Has_Region(const TPbHdl::TShownMap& Map, int64_t Row, int Index) const {
  const int64_t first = Row_First(Map, Row);
  const int64_t last = Row_Last(Map, Row);
  // Regions are few and short: those that may overlap the row are looked at one by one.
  for (auto r = fRegions.begin(); r != fRegions.end() && r->First <= last; ++r)
    if (r->Index == Index && r->Last >= first) return true;
  return false;
}

void TMapOverlayLayout::Layout(const TPbHdl::TShownMap& Map, std::vector<TOverlayRect>& Out) const {
  Out.clear();
  if (Map.Rows <= 0 || Map.W <= 0 || fPartitions.empty()) return;
  const int64_t scale = Map.Scale;
  // kBandWidth pixels wide, unless the map itself is narrower.
  const int64_t band = std::min<int64_t>(kBandWidth, Map.W * scale);
  size_t from = 0;
  for (int64_t row = 0; row < Map.Rows; ++row) {
    const int index = Row_Partition(Map, row, from);
    // A row in no partition gets no band, and the next rectangle no longer touches the last one,
    // so the run ends there.
    if (index < 0) continue;
    const TColor color =
        Row_Has_Region(Map, row, index) ? Region_Color(index) : Partition_Color(index);
    // Rows of one colour after another make one rectangle.
    if (!Out.empty() && Out.back().X == 0 && Out.back().Color == color &&
        Out.back().Y + Out.back().H == row * scale)
      Out.back().H += scale;
    else
      Out.push_back({0, row * scale, band, scale, color});
  }
  const int64_t first_shown = Map.TL;
  const int64_t shown = Map.Rows * Map.W;
  for (const TOverlayExtent& p : fPartitions) {
    // A partition starting before the offset has no start point on the map.
    if (p.First < Map.Offset) continue;
    // The first point that shows a sector of the partition (in a miniature, the first sample).
    const int64_t point = (p.First - Map.Offset + Map.Step - 1) / Map.Step - first_shown;
    if (point < 0 || point >= shown) continue;
    // Example: Offset 0, Step 8, TL 100 and First 1605 give the ceiling 201, which is point 101;
    // with W 50 that is row 2, column 1.
    const int64_t row = point / Map.W;
    const int64_t col = point % Map.W;
    const TColor color = Partition_Color(p.Index);
    // Above the start point to the row's end, down its left edge, and under the points of the
    // row that come before it: the step where the partition begins.
    Out.push_back({col * scale, row * scale, (Map.W - col) * scale, 1, color});
    Out.push_back({col * scale, row * scale, 1, scale, color});
    // At column 0 the partition starts a whole row, so there is no lower step.
    if (col > 0) Out.push_back({0, (row + 1) * scale, col * scale, 1, color});
  }
}

// Finds the partition whose band lies under pixel (X, Y), by the same row rule Layout uses. A
// point right of the band or below the last row gives -1. From starts at 0 because only one row is
// asked.
int TMapOverlayLayout::Band_At(const TPbHdl::TShownMap& Map, int64_t X, int64_t Y) const {
  if (Map.Rows <= 0 || Map.W <= 0 || X < 0 || Y < 0) return -1;
  if (X >= std::min<int64_t>(kBandWidth, Map.W * Map.Scale)) return -1;
  const int64_t row = Y / Map.Scale;
  if (row >= Map.Rows) return -1;
  size_t from = 0;
  return Row_Partition(Map, row, from);
}

}  // namespace quarvel
