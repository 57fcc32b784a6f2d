// The location tags for which the user chose "Ignore All"; it only grows until the program ends.
#pragma once

#include <cstdint>
#include <vector>

namespace quarvel {

class TIgnoreList {
 public:
  // False for a ≤ 0: untagged errors can never be ignored for good.
  bool FindAddress(int32_t a) const;
  void AddAddress(int32_t a) { fAddresses.push_back(a); }

 private:
  std::vector<int32_t> fAddresses;
};

// The one program-wide list.
TIgnoreList& Ignore_List();

}  // namespace quarvel
