/*
 * Parses a stripe row's block expression into terms that are each checked against the loop's
 * member count. The whole text is upper-cased and trimmed, then split at every X. Each term is
 * parsed as a member number, a member with a block offset in parentheses, or a Reed-Solomon term
 * whose tokens are split at R. Every error goes through Fail, which raises with the expression
 * quoted, so a parse either completes or returns nothing.
 */
#include "image/block_expression.h"

#include <cctype>
#include <exception>

#include "foundation/notify.h"
#include "foundation/text_parse.h"
#include "image/reed_solomon.h"

namespace quarvel {

namespace {

std::string Upper_Trimmed(const std::string& text) {
  return Upper_Case(Trim_White_Space(text));
}

std::vector<std::string> Split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(sep, start);
    // When no separator remains, at is npos and substr takes the rest of the text. Each part is
    // trimmed and upper-cased, so "3 X 4" gives "3" and "4", and an empty piece stays an empty
    // string.
    parts.push_back(Upper_Trimmed(text.substr(start, at == std::string::npos ? at : at - start)));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

[[noreturn]] void Fail(const std::string& expression, const std::string& why) {
  Raise_Notify("Block expression '" + expression + "': " + why);
}

// A decimal number of at most nine digits (member numbers and block offsets), or -1.
int64_t Small_Number(const std::string& text, bool allow_sign) {
  size_t i = 0;
  bool negative = false;
  if (allow_sign && i < text.size() && (text[i] == '-' || text[i] == '+'))
    negative = text[i++] == '-';
  // Nine digits keep the value far inside int64 range; a lone sign or empty text also gives -1.
  if (i == text.size() || text.size() - i > 9) return -1;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
    v = v * 10 + (text[i] - '0');
  }
  return negative ? -v : v;
}

int Member_Index(const std::string& expression, const std::string& token, int members) {
  const int64_t n = Small_Number(token, false);
  if (n < 0) Fail(expression, "'" + token + "' is not a member number");
  if (n < 1 || n > members)
    Fail(expression, "member " + token + " does not exist (the loop has " +
                         std::to_string(members) + " members)");
  // Member numbers are 1-based in the text: "3" in a loop of 5 members becomes index 2.
  return static_cast<int>(n - 1);
}

TBlockTerm Parse_Term(const std::string& expression, const std::string& term, int members) {
  TBlockTerm t;
  if (term.empty()) Fail(expression, "empty term");
  if (term.find('R') != std::string::npos) {
    std::vector<int> markers;
    for (const std::string& token : Split(term, 'R')) {
      if (token == "?") {
        t.RsTokens.push_back(kRsMissing);
      } else if (token == "!") {
        t.RsTokens.push_back(kRsWanted);
      } else {
        t.RsTokens.push_back(Member_Index(expression, token, members));
        markers.push_back(0);
        continue;
      }
      // Markers hold 0 for each member token and the kRsMissing or kRsWanted value for each marker
      // token; only this list goes to the coefficient computation.
      markers.push_back(t.RsTokens.back());
    }
    if (t.RsTokens.size() > 257) Fail(expression, "more than 255 data members");
    try {
      t.RsCoefficients = Reed_Salomon_Coefficients(markers);
    } catch (const std::exception& e) {
      // Any exception from the coefficient computation is raised again through Fail, with the
      // expression named.
      Fail(expression, e.what());
    }
    return t;
  }
  const size_t open = term.find('(');
  if (open == std::string::npos) {
    t.Member = Member_Index(expression, term, members);
    return t;
  }
  if (term.back() != ')') Fail(expression, "')' expected after the block offset");
  t.Member = Member_Index(expression, Upper_Trimmed(term.substr(0, open)), members);
  // Strips the parentheses: for "4(-2)" open is 1 and the size is 5, so substr(2, 2) gives "-2".
  const std::string offset = Upper_Trimmed(term.substr(open + 1, term.size() - open - 2));
  const int64_t k = Small_Number(offset, true);
  // -1 is both the error value and a valid offset, so it is rejected only when the text is not
  // exactly "-1".
  if (k == -1 && offset != "-1") Fail(expression, "'" + offset + "' is not a block offset");
  t.BlockOffset = k;
  return t;
}

}  // namespace

TBlockExpression Parse_Block_Expression(const std::string& Text, int MemberCount) {
  TBlockExpression e;
  e.Text = Upper_Trimmed(Text);
  for (const std::string& term : Split(e.Text, 'X'))
    e.Terms.push_back(Parse_Term(e.Text, term, MemberCount));
  return e;
}

}  // namespace quarvel
