// The encodings of the lists' XML form: resolving "AUTO", the items element, and the 64-bit
// array form ("length", then an items element) in which a TList64 keeps its side array.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quarvel {

// "STRING", "HEX", "BASE64" or "CBASE64" for Encoding; "AUTO" is "STRING" below 10 entries and
// "CBASE64" from there, "AUTO E n" is E below n entries and "CBASE64" from there. Anything else
// raises ENotifyException "Invalid encoding in " + Caller + ": " + Encoding.
std::string Resolve_List_Encoding(std::string_view Encoding, int Count, std::string_view Caller);

bool Is_Text_Encoding(std::string_view Encoding);
bool Is_Binary_Encoding(std::string_view Encoding);

// A delimiter readers can split at: readers use its first character, so that must be one no
// value holds and no markup needs (not a hexadecimal digit, sign, "<", ">", "&" or a quote,
// and ASCII), and anything after it only white space. Otherwise ENotifyException
// "Invalid delimiter in " + Caller + ": " + the delimiter in quotes.
void Check_List_Delim(std::string_view Delim, std::string_view Caller);

// `items encoding="E" delim="D"`: the items element's tag as Make_Tags takes it.
std::string Items_Tag(std::string_view Encoding, std::string_view Delim);

// The 64-bit array form: "<length>n</length>" and the items element with the values in
// Encoding (resolved already).
std::string Int64_Array_To_Xml(std::span<const int64_t> Values, std::string_view Encoding,
                               std::string_view Delim);

}  // namespace quarvel
