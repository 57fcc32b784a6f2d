/*
 * Holds cached sector data keyed by sector number: lookups return null for sectors not held, and
 * Add is capped.
 */
#include "drive/vtree.h"

#include "foundation/exceptions.h"

namespace quarvel {

TVTreeData* TVTree::Find_Sector(int64_t Sector) {
  const auto it = fNodes.find(Sector);
  return it == fNodes.end() ? nullptr : &it->second;
}

const TVTreeData* TVTree::Find_Sector(int64_t Sector) const {
  const auto it = fNodes.find(Sector);
  return it == fNodes.end() ? nullptr : &it->second;
}

TVTreeData* TVTree::Add(int64_t Sector) {
  // An existing node comes back without checking the cap, so only new sectors count against
  // kMaxNodes.
  if (TVTreeData* node = Find_Sector(Sector)) return node;
  if (Count() >= kMaxNodes)
    throw ENotifyException("You reached the max. amount of cachable sectors (10000)! (XR#553)");
  TVTreeData& node = fNodes[Sector];
  node.Sector = Sector;
  return &node;
}

}  // namespace quarvel
