/*
 * Builds and searches a byte trie of signatures: Add_Sig walks or creates one child per byte,
 * keeping each node's children sorted so Child can find them by binary search through Lower_Bound,
 * and Find_Sig follows the same path until it reaches a node without children. Logit prints the
 * tree depth first.
 */
#include "engine/sig_node.h"

#include <algorithm>

#include "foundation/format.h"
#include "foundation/log.h"

namespace quarvel {

namespace {

using ChildList = std::vector<std::unique_ptr<TSigNode>>;

// First child whose fragment is not below Frag.
ChildList::const_iterator Lower_Bound(const ChildList& Cont, int32_t Frag) {
  // The binary search holds only because Add_Sig inserts every child at its lower-bound position.
  return std::lower_bound(
      Cont.begin(), Cont.end(), Frag,
      [](const std::unique_ptr<TSigNode>& node, int32_t frag) { return node->SigFrag < frag; });
}

}  // namespace

TSigNode::TSigNode(int32_t ASigFrag, void* AData) : SigFrag(ASigFrag), Data(AData) {}

TSigNode::~TSigNode() = default;

const TSigNode* TSigNode::Child(uint8_t Frag) const {
  auto it = Lower_Bound(Cont, Frag);
  if (it == Cont.end() || (*it)->SigFrag != Frag) return nullptr;
  return it->get();
}

void TSigNode::Add_Sig(const uint8_t* Buf, int32_t Len, void* AData) {
  TSigNode* node = this;
  for (; Len > 0; ++Buf, --Len) {
    auto it = Lower_Bound(node->Cont, *Buf);
    if (it == node->Cont.end() || (*it)->SigFrag != *Buf) {
      it = node->Cont.insert(it, std::make_unique<TSigNode>(*Buf, nullptr));
    }
    node = it->get();
  }
  // A repeated signature replaces the earlier payload; Len 0 sets this node's own.
  node->Data = AData;
}

bool TSigNode::Find_Sig(const uint8_t* Buf, int32_t Len, void*& AData) const {
  AData = nullptr;
  const TSigNode* node = this;
  // Only a childless node ends a match: a payload on a node that still has children is walked
  // past.
  while (!node->Cont.empty()) {
    if (Len <= 0) return false;
    node = node->Child(*Buf);
    if (node == nullptr) return false;
    ++Buf;
    --Len;
  }
  AData = node->Data;
  return true;
}

void TSigNode::Logit(int32_t Indent) const {
  std::vector<std::string> lines;
  Logit(Indent, lines);
  for (const auto& line : lines) Write_Log(line);
}

void TSigNode::Logit(int32_t Indent, std::vector<std::string>& Lines) const {
  const std::string spaces(static_cast<size_t>(std::max(Indent, 0)), ' ');
  Lines.push_back(Format("%s%.2x", {spaces, SigFrag}));
  if (Cont.empty()) Lines.push_back(spaces + "|<");
  for (const auto& child : Cont) child->Logit(Indent + 2, Lines);
}

}  // namespace quarvel
