/*
 * Chooses and checks how a list's XML form encodes its values. A requested name, including the
 * AUTO forms, is resolved to one of four concrete encodings depending on the item count, and a
 * delimiter is rejected unless readers can split values at its first character. The items element
 * tag carries the encoding and the delimiter, and a 64-bit array is written as a length element
 * followed by such an items element, holding either packed little-endian bytes or delimited
 * numbers.
 */
#include "foundation/list_encoding.h"

#include <cstring>
#include <vector>

#include "foundation/binary_text.h"
#include "foundation/format.h"
#include "foundation/little_endian.h"
#include "foundation/make_tags.h"
#include "foundation/notify.h"
#include "foundation/xml_escape.h"

namespace quarvel {

namespace {

constexpr int kAutoCount = 10;

bool Is_Whole_Number(std::string_view S, int& N) {
  // At most 9 digits, so N (at most 999,999,999) cannot overflow a 32-bit int; an empty string is
  // not a number.
  if (S.empty() || S.size() > 9) return false;
  N = 0;
  for (const char c : S) {
    if (c < '0' || c > '9') return false;
    N = N * 10 + (c - '0');
  }
  return true;
}

}  // namespace

bool Is_Text_Encoding(std::string_view Encoding) {
  return Encoding == "STRING" || Encoding == "HEX";
}

bool Is_Binary_Encoding(std::string_view Encoding) {
  return Encoding == "BASE64" || Encoding == "CBASE64";
}

std::string Resolve_List_Encoding(std::string_view Encoding, int Count, std::string_view Caller) {
  if (Is_Text_Encoding(Encoding) || Is_Binary_Encoding(Encoding)) return std::string(Encoding);
  if (Encoding == "AUTO") return Count < kAutoCount ? "STRING" : "CBASE64";
  // For example, "AUTO STRING 20" gives STRING for 5 entries and CBASE64 for 25. A form without a
  // second space, or with a non-numeric threshold, falls through to the error.
  if (Encoding.starts_with("AUTO ")) {
    const std::string_view rest = Encoding.substr(5);
    const size_t space = rest.find(' ');
    const std::string_view below = rest.substr(0, space);
    int n = 0;
    if (space != std::string_view::npos && Is_Whole_Number(rest.substr(space + 1), n) &&
        (Is_Text_Encoding(below) || Is_Binary_Encoding(below)))
      return std::string(Count < n ? below : "CBASE64");
  }
  Raise_Notify("Invalid encoding in " + std::string(Caller) + ": " + std::string(Encoding));
}

void Check_List_Delim(std::string_view Delim, std::string_view Caller) {
  // The explicit nonzero test is needed because strchr would match a '\0' against the string's own
  // terminator.
  bool ok = !Delim.empty() && static_cast<unsigned char>(Delim[0]) < 0x80 &&
            !std::strchr("0123456789ABCDEFabcdef+-<>&\"'", Delim[0]) && Delim[0] != '\0';
  // The same terminator match is why a trailing character must also be nonzero.
  for (size_t i = 1; ok && i < Delim.size(); ++i) ok = std::strchr(" \t\r\n", Delim[i]) && Delim[i];
  if (!ok)
    Raise_Notify("Invalid delimiter in " + std::string(Caller) + ": \"" + std::string(Delim) +
                 "\"");
}

std::string Items_Tag(std::string_view Encoding, std::string_view Delim) {
  return "items encoding=\"" + Xml_Escape(Encoding) + "\" delim=\"" + Xml_Escape(Delim) + "\"";
}

std::string Int64_Array_To_Xml(std::span<const int64_t> Values, std::string_view Encoding,
                               std::string_view Delim) {
  std::string data;
  if (Is_Binary_Encoding(Encoding)) {
    // Each value is packed as 8 little-endian bytes, so 3 values give 24 bytes before the text
    // conversion.
    std::vector<uint8_t> bytes(Values.size() * 8);
    for (size_t i = 0; i < Values.size(); ++i)
      Put_Le64(bytes.data() + 8 * i, static_cast<uint64_t>(Values[i]));
    data = Binary_To_Text(Encoding, bytes.data(), bytes.size());
  } else {
    const char* fmt = Encoding == "HEX" ? "%x" : "%d";
    for (size_t i = 0; i < Values.size(); ++i) {
      if (i > 0) data += Delim;
      data += Format(fmt, {Values[i]});
    }
  }
  return Make_Tags({"length", static_cast<int64_t>(Values.size())}, "") +
         Make_Tags({Items_Tag(Encoding, Delim), data}, "");
}

}  // namespace quarvel
