/*
 * Escapes and unescapes XML text byte by byte. Multi-byte UTF-8 sequences never contain the five
 * ASCII characters involved, so they pass through both functions untouched. Character references
 * are re-encoded through Append_Utf8.
 */
#include "foundation/xml_escape.h"

#include <charconv>

#include "foundation/utf8_text.h"

namespace quarvel {

std::string Xml_Escape(std::string_view S) {
  std::string out;
  out.reserve(S.size());
  for (const char c : S) {
    switch (c) {
      case '"':
        out += "&quot;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

namespace {

// The entity at the start of S ("&...;"), decoded into Out; its length, or 0 when it is none
// this reader knows.
size_t Decode_Entity(std::string_view S, std::string& Out) {
  static constexpr struct {
    std::string_view Name;
    char Value;
  } kNamed[] = {{"&quot;", '"'}, {"&amp;", '&'}, {"&apos;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}};
  for (const auto& e : kNamed) {
    if (S.starts_with(e.Name)) {
      Out += e.Value;
      return e.Name.size();
    }
  }
  if (!S.starts_with("&#")) return 0;
  const bool hex = S.size() > 2 && (S[2] == 'x' || S[2] == 'X');
  const size_t first = hex ? 3 : 2;
  const size_t semicolon = S.find(';', first);
  // Refuses a missing ";", no digits ("&#;") and more than eight digits. The search runs over the
  // rest of S, so a distant ";" is refused as too long.
  if (semicolon == std::string_view::npos || semicolon == first || semicolon > first + 8) return 0;
  uint32_t code = 0;
  const auto [end, error] =
      std::from_chars(S.data() + first, S.data() + semicolon, code, hex ? 16 : 10);
  if (error != std::errc() || end != S.data() + semicolon) return 0;
  // Zero, surrogate halves and values past U+10FFFF are refused, so Append_Utf8 only gets scalar
  // values. For "&#x20AC;" the semicolon is at 7 and the length is 8.
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  Append_Utf8(Out, code);
  return semicolon + 1;
}

}  // namespace

std::string Xml_Unescape(std::string_view S) {
  std::string out;
  out.reserve(S.size());
  for (size_t i = 0; i < S.size();) {
    const size_t n = S[i] == '&' ? Decode_Entity(S.substr(i), out) : 0;
    // An unknown "&" is copied as one byte, and scanning resumes just after it.
    if (n == 0) out += S[i++];
    i += n;
  }
  return out;
}

}  // namespace quarvel
