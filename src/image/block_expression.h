// A block expression of a stripe row, checked and compiled once when the virtual image opens:
// a member number, or terms joined by "X" (member, member with a block offset, or a
// Reed-Solomon term whose recovery is kept as coefficients over the present members).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quarvel {

struct TBlockTerm {
  // 0-based member index for a member term; -1 for a Reed-Solomon term.
  int Member = -1;
  int64_t BlockOffset = 0;
  // Reed-Solomon term: per token a 0-based member index, or kRsMissing / kRsWanted.
  std::vector<int> RsTokens;
  // The wanted value as XOR of RsCoefficients[i] * token i (0 for missing tokens).
  std::vector<uint8_t> RsCoefficients;
};

struct TBlockExpression {
  std::string Text;
  std::vector<TBlockTerm> Terms;
  // One member read as it is, no offset: the run can go straight into the caller's buffer.
  bool Plain() const { return Terms.size() == 1 && Terms[0].Member >= 0 && !Terms[0].BlockOffset; }
};

// Parses Text (upper-cased and trimmed first) for a loop of MemberCount members. Raises a clear
// error naming the expression for an empty or malformed term, a member number 0 or above
// MemberCount, and a Reed-Solomon term with fewer than four tokens or a wrong number of
// missing markers.
TBlockExpression Parse_Block_Expression(const std::string& Text, int MemberCount);

}  // namespace quarvel
