/*
 * Tags are searched linearly; the one list is a function-local static created on first call.
 */
#include "foundation/ignore_list.h"

#include <algorithm>

namespace quarvel {

bool TIgnoreList::FindAddress(int32_t a) const {
  if (a <= 0) return false;
  return std::find(fAddresses.begin(), fAddresses.end(), a) != fAddresses.end();
}

TIgnoreList& Ignore_List() {
  static TIgnoreList list;
  return list;
}

}  // namespace quarvel
