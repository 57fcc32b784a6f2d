// One node of the prefix tree of file signatures. A path from the root to a leaf spells one
// signature; looking up the first bytes of a sector walks at most one node per byte, so the
// "first sector of a known file type" test stays cheap even though it runs for every sector.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quarvel {

class TSigNode {
 public:
  // ASigFrag is the byte this node stands for, or -1 for a root.
  TSigNode(int32_t ASigFrag, void* AData);
  ~TSigNode();
  TSigNode(const TSigNode&) = delete;
  TSigNode& operator=(const TSigNode&) = delete;

  // Adds the Len bytes at Buf below this node and attaches AData where they end.
  void Add_Sig(const uint8_t* Buf, int32_t Len, void* AData);

  // True when the Len bytes at Buf begin with a whole signature of this subtree; AData gets
  // the payload of the leaf reached (nullptr when there is no match).
  bool Find_Sig(const uint8_t* Buf, int32_t Len, void*& AData) const;

  // Writes the subtree to the program log, one line per node ("  41"), a line "|<" after every
  // leaf, children indented two more spaces.
  void Logit(int32_t Indent) const;
  // The same lines, appended to Lines.
  void Logit(int32_t Indent, std::vector<std::string>& Lines) const;

  // The child standing for Frag, or nullptr.
  const TSigNode* Child(uint8_t Frag) const;

  int32_t SigFrag;
  // Children sorted ascending by SigFrag; empty for a leaf.
  std::vector<std::unique_ptr<TSigNode>> Cont;
  // Payload where a signature ends.
  void* Data;
};

}  // namespace quarvel
