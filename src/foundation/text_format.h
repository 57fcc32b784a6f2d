// Number, size, time and flag formatting for labels, info texts and logs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quarvel {

// n with thousands separators and no decimals ("%.0n"), exact for every 64-bit value.
std::string Format_Count(int64_t n);

// Bytes with a binary prefix and Digits significant digits: "1,024 B", "1.50 KB", "12.3 MB".
std::string Format_Size(int Digits, double Bytes);

// Days as "hh:mm:ss"; hours are not wrapped at 24 (1.5 days is "36:00:00").
std::string Format_Duration(double Days);

// Fmt with its one "%s" directive filled in by S. Any other directive in Fmt is a programming
// error (EAssertionFailed); "%%" stays a literal percent sign.
std::string Format_S(std::string_view Fmt, std::string_view S);

std::string Int_To_Str(int64_t Value);
// Upper-case hexadecimal of the value's two's complement, at least Digits digits; the default
// widths are those of the value's own type (8 or 16 digits).
std::string Int_To_Hex(int32_t Value, int Digits = 8);
std::string Int_To_Hex(uint32_t Value, int Digits = 8);
std::string Int_To_Hex(int64_t Value, int Digits = 16);
std::string Int_To_Hex(uint64_t Value, int Digits = 16);

// "TRUE" or "FALSE".
std::string Bool_To_Str(bool Value);
// IfTrue when Condition holds, else IfFalse.
std::string Choose_Str(bool Condition, std::string_view IfTrue, std::string_view IfFalse);

// File attribute flags as seven letters, "_" for each flag not set: "adlshrc" (archive,
// directory, volume label, system, hidden, read-only, compressed; the last place shows "y" for
// the 0x4000 flag instead).
std::string Attribute_Letters(uint32_t Flags);

// Progress of Cur from From to To in whole percent: 100 when To <= Cur, 0 when Cur <= From,
// otherwise rounded to the nearest integer, halves to even.
int Percent(int64_t Cur, int64_t From, int64_t To);

// A text framed for a log: "+---+" lines above and below, each text line between "|" and "|"
// padded to the longest line (at least MinWidth characters), and "+   +" filler lines until
// MinLines lines are inside the frame. Line breaks are normalised; lines are joined with CR LF.
std::string Box_Text(std::string_view Text, int MinWidth, int MinLines);

}  // namespace quarvel
