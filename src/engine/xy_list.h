// TXYList: a list of (X, Y) pairs of single-precision floats, such as period lengths with the
// strength of their spectrum bin.
//
// The pairs are stored in the list's own slots rather than as separately allocated records: a
// pointer-sized slot per pair would cost an allocation per pair, and the hover strip fills a
// list on every mouse move. A list emptied with Reset keeps its room, so refilling it to the
// same length allocates nothing.
#pragma once

#include "foundation/slot_list.h"

namespace quarvel {

struct TXYRec {
  float X;
  float Y;
};

class TXYList : public TSlotList<TXYRec> {
 public:
  TXYList() = default;
  const char* ClassName() const override { return "TXYList"; }

  // Appends the pair, each value rounded to single precision. Returns the new index.
  int AddXY(double X, double Y);
  // Empties the list and keeps its capacity.
  void Reset() { SetCount(0); }
  // Orders the pairs by Y, largest first; equal Y values put the larger X first, which is the
  // order both the hover strip and the chart summary add their periods in.
  void Sort_By_Y_Descending();

  float X(int Index) const { return Get(Index).X; }
  float Y(int Index) const { return Get(Index).Y; }
};

}  // namespace quarvel
