/*
 * Walks a sector range block by block through Colors' value cache, counting each sector's entropy
 * and data-type cells into two 256-entry histograms, then folds them into TSelectionStats:
 * readable and unreadable counts, mean entropy and per-class counts via a cell-to-class table.
 * Cells the cache lacks are evaluated on the way, and only those evaluations pace the progress
 * callback, which can stop the walk. The text functions format the finished figures.
 */
#include "engine/selection_stats.h"

#include <algorithm>

#include "engine/cls_item.h"
#include "engine/colors.h"
#include "engine/sector_statistics.h"
#include "foundation/format.h"
#include "foundation/text_format.h"

namespace quarvel {

namespace {

// Evaluations between two progress calls.
constexpr int64_t kProgressStep = 4096;
// The entry of kDataTypeHoverTexts that names no class: cells above every band.
constexpr int kNoClass = -1;

// The class of every data-type cell, found as the hover text finds it.
const std::array<int, 256>& Class_Of_Cell() {
  // Built once, on first use; a cell with empty hover text, or one matching no entry, stays
  // kNoClass, and if several entries match, the highest k wins.
  static const std::array<int, 256> table = [] {
    std::array<int, 256> t{};
    t.fill(kNoClass);
    for (int c = 1; c < 256; ++c) {
      const std::string_view text = Data_Type_Hover_Text(static_cast<uint8_t>(c));
      for (int k = 0; k < kDataTypeClassCount; ++k)
        if (!text.empty() && kDataTypeHoverTexts[static_cast<size_t>(k)] == text)
          t[static_cast<size_t>(c)] = k;
    }
    return t;
  }();
  return table;
}

std::string Percent_Text(double Share) {
  return Format("%.1f %%", {Share * 100.0});
}

}  // namespace

// The denominator is every sector the walk counted, so for a stopped walk the shares refer only to
// the sectors walked up to Last_Done.
double TSelectionStats::Share(int64_t Count) const {
  const int64_t counted = Readable + Unreadable;
  return counted > 0 ? static_cast<double>(Count) / static_cast<double>(counted) : 0.0;
}

TSelectionStats Selection_Stats(TColors& Colors, int64_t First, int64_t Last,
                                const TStatsProgress& Progress) {
  TSelectionStats stats;
  stats.First = First;
  stats.Last = Last;
  std::array<int64_t, 256> entropy{};
  std::array<int64_t, 256> types{};
  const int64_t from = Colors.Get_FromSector();
  const TClsCache& cache = Colors.Get_Cache();
  int64_t evaluated = 0;
  int64_t s = std::max(First, from);
  stats.Last_Done = s - 1;
  while (s <= Last) {
    // One cache block at a time: its cells are read straight from memory.
    const int64_t rel = s - from;
    const int64_t block = rel / TClsItem::kBlockEntries;
    const int64_t in_block = rel % TClsItem::kBlockEntries;
    // end is the block's last sector or Last, whichever comes first; a null block pointer means
    // the cache has not made that block, and its cells then read 0.
    const int64_t end = std::min(Last, s + (TClsItem::kBlockEntries - in_block) - 1);
    const uint8_t* e = cache.Block_Cells(vwEntropy, block);
    const uint8_t* d = cache.Block_Cells(vwDataType, block);
    for (int64_t i = in_block; s <= end; ++s, ++i) {
      uint8_t c0 = e ? e[i] : 0;
      uint8_t c2 = d ? d[i] : 0;
      bool fresh = false;
      // Cell 0 means the value is not known yet; the data-type cell is asked for only when the
      // sector turns out readable.
      if (c0 == 0 || c2 == 0) {
        c0 = Colors.Get_Item(s, vwEntropy);
        c2 = c0 != 0 ? Colors.Get_Item(s, vwDataType) : 0;
        // Evaluating may have made the blocks.
        e = cache.Block_Cells(vwEntropy, block);
        d = cache.Block_Cells(vwDataType, block);
        fresh = true;
      }
      ++entropy[c0];
      // An unreadable sector lands in type cell 0, which Other later subtracts back out.
      ++types[c0 != 0 ? c2 : 0];
      // Progress is asked only at every 4096th fresh evaluation, so a fully cached range never
      // calls it; on false, sector s has already been counted.
      if (fresh && ++evaluated % kProgressStep == 0 && Progress &&
          !Progress(s - First + 1, Last - First + 1)) {
        stats.Complete = false;
        stats.Last_Done = s;
        break;
      }
    }
    if (!stats.Complete) break;
    stats.Last_Done = end;
  }
  stats.Unreadable = entropy[0];
  double sum = 0.0;
  for (int c = 1; c < 256; ++c) {
    stats.Readable += entropy[static_cast<size_t>(c)];
    // Cell c stands for (c - 1) / 254: cell 1 adds 0, cell 255 adds 1.
    sum += static_cast<double>(entropy[static_cast<size_t>(c)]) * (c - 1) / 254.0;
  }
  stats.MeanEntropy = stats.Readable > 0 ? sum / static_cast<double>(stats.Readable) : 0.0;
  // A readable sector whose data-type cell could not be had (cell 0) has no class either.
  stats.Other = types[0] - stats.Unreadable;
  for (int c = 1; c < 256; ++c) {
    const int k = Class_Of_Cell()[static_cast<size_t>(c)];
    if (k == kNoClass)
      stats.Other += types[static_cast<size_t>(c)];
    else
      stats.Classes[static_cast<size_t>(k)] += types[static_cast<size_t>(c)];
  }
  return stats;
}

std::string Selection_Stats_Text(const TSelectionStats& Stats) {
  // Sectors and the size (512 bytes each) cover First..Last even after a stop; the last line then
  // names the range actually counted.
  std::string text = "First sector: " + Format_Count(Stats.First) + "\n" +
                     "Last sector: " + Format_Count(Stats.Last) + "\n" +
                     "Sectors: " + Format_Count(Stats.Sectors()) + " (" +
                     Format_Size(4, static_cast<double>(Stats.Sectors()) * 512.0) + ")\n" +
                     Format("Mean entropy: %.3f\n", {Stats.MeanEntropy});
  for (DataTypeClass k : kStatsClasses)
    text += std::string(kDataTypeHoverTexts[k]) + ": " +
            Percent_Text(Stats.Share(Stats.Classes[k])) + "\n";
  if (Stats.Other > 0) text += "other: " + Percent_Text(Stats.Share(Stats.Other)) + "\n";
  text += "unreadable: " + Percent_Text(Stats.Share(Stats.Unreadable)) + "\n";
  if (!Stats.Complete)
    text += "stopped after sector " + Format_Count(Stats.Last_Done) + ": the figures cover " +
            Format_Count(Stats.First) + "-" + Format_Count(Stats.Last_Done) + "\n";
  return text;
}

std::string Selection_Summary(const TSelectionStats& Stats) {
  std::string text = "Selection " + Format_Count(Stats.First) + "-" + Format_Count(Stats.Last) +
                     ": " + Format_Count(Stats.Sectors()) + " sectors (" +
                     Format_Size(4, static_cast<double>(Stats.Sectors()) * 512.0) + "), " +
                     Format("entropy %.3f, unreadable ", {Stats.MeanEntropy}) +
                     Percent_Text(Stats.Share(Stats.Unreadable));
  if (!Stats.Complete) text += " (stopped)";
  return text;
}

}  // namespace quarvel
