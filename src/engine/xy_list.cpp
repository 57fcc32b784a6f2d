#include "engine/xy_list.h"

#include <algorithm>

namespace quarvel {

int TXYList::AddXY(double X, double Y) {
  return Add(TXYRec{static_cast<float>(X), static_cast<float>(Y)});
}

void TXYList::Sort_By_Y_Descending() {
  // std::sort rather than a stable sort: the tie rule makes the order unique, and a stable
  // sort would take a buffer from the heap on every call.
  std::sort(Slots(), Slots() + Count(), [](const TXYRec& a, const TXYRec& b) {
    if (a.Y != b.Y) return a.Y > b.Y;
    return a.X > b.X;
  });
}

}  // namespace quarvel
