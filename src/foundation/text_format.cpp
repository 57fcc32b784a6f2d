/*
 * Formatting helpers turn numbers, durations, flag words and multi-line texts into display
 * strings, mostly by shaping the value and handing it to Format with a fixed directive. Private
 * helpers do the shared steps: Integer_Digits feeds the decimal count of Format_Size, Hex serves
 * all four Int_To_Hex overloads, and Split_Lines feeds Box_Text. None of the functions keep state
 * between calls.
 */
#include "foundation/text_format.h"

#include <cmath>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/text_parse.h"
#include "foundation/utf8_text.h"

namespace quarvel {

namespace {

constexpr const char* kSizePrefixes[] = {"", "K", "M", "G", "T", "P", "E", "Z", "Y"};
// Index of the last prefix; Format_Size stops dividing there, so larger values only get more
// integer digits.
constexpr int kNamedSteps = 8;

// Digits of the integer part of a finite value (1 for values below 10).
int Integer_Digits(double value) {
  int digits = 1;
  for (double v = std::fabs(value); v >= 10.0; v /= 10.0) ++digits;
  return digits;
}

std::string Hex(uint64_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  do {
    // Digits are produced from the lowest nibble up; the do-loop yields "0" for value 0, and a
    // result longer than digits is never cut.
    out.insert(out.begin(), kDigits[value & 15]);
    value >>= 4;
  } while (value != 0);
  if (static_cast<int>(out.size()) < digits) out.insert(0, digits - out.size(), '0');
  return out;
}

// Lines of a text as a string list sees them: a final line break ends the last line rather than
// starting an empty one, so the empty text has no lines.
std::vector<std::string> Split_Lines(std::string_view text) {
  const std::string adjusted = Adjust_Line_Breaks(text);
  std::vector<std::string> lines;
  size_t start = 0;
  // Example: "a\r\n\r\nb" gives "a", "" and "b"; "a\r\n" gives only "a", because the loop ends
  // once start reaches the end.
  while (start < adjusted.size()) {
    const size_t end = adjusted.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(adjusted.substr(start));
      break;
    }
    lines.push_back(adjusted.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace

std::string Format_Count(int64_t n) {
  return Format("%.0n", {static_cast<long long>(n)});
}

std::string Format_Size(int Digits, double Bytes) {
  if (!std::isfinite(Bytes)) return Format("%.0n B", {Bytes});
  double value = Bytes;
  int step = 0;
  while (std::fabs(value) > 1024.0 && step < kNamedSteps) {
    value /= 1024.0;
    ++step;
  }
  // With Digits 4 and Bytes 1536 the loop leaves 1.5 at step 1; Integer_Digits is 1, so 2 decimals
  // give "1.50 KB". When the integer part uses up Digits, "%.0n" drops all decimals.
  const int decimals = Digits - 1 - Integer_Digits(value);
  const std::string number =
      decimals <= 0 ? Format("%.0n", {value}) : Format("%.*n", {decimals, value});
  return number + " " + kSizePrefixes[step] + "B";
}

std::string Format_Duration(double Days) {
  // Far beyond any real duration; keeps the conversion to an integer defined.
  constexpr double kLimit = 9.0e15;
  double seconds_f = std::trunc(Days * 86400.0);
  // Mapped to zero here because fmin would otherwise turn NaN into kLimit; infinities are clamped
  // below.
  if (std::isnan(seconds_f)) seconds_f = 0;
  seconds_f = std::fmax(-kLimit, std::fmin(kLimit, seconds_f));
  const auto total = static_cast<int64_t>(seconds_f);
  // The sign is written once in front: -0.5 days is -43200 seconds and prints "-12:00:00".
  const int64_t magnitude = total < 0 ? -total : total;
  return (total < 0 ? "-" : "") +
         Format("%.2d:%.2d:%.2d", {static_cast<long long>(magnitude / 3600),
                                   static_cast<long long>(magnitude / 60 % 60),
                                   static_cast<long long>(magnitude % 60)});
}

std::string Format_S(std::string_view Fmt, std::string_view S) {
  int directives = 0;
  for (size_t i = 0; i < Fmt.size(); ++i) {
    if (Fmt[i] != '%') continue;
    if (i + 1 < Fmt.size() && Fmt[i + 1] == '%') {
      ++i;
      continue;
    }
    // Skip an index "0:", a "-", a width and a precision; what follows must be the "s".
    size_t j = i + 1;
    // Only the index 0 is skipped; "%1:s" stops at the colon and fails the check below.
    if (Fmt.substr(j, 2) == "0:") j += 2;
    if (j < Fmt.size() && Fmt[j] == '-') ++j;
    while (j < Fmt.size() && ((Fmt[j] >= '0' && Fmt[j] <= '9') || Fmt[j] == '.')) ++j;
    const bool is_s = j < Fmt.size() && (Fmt[j] == 's' || Fmt[j] == 'S');
    ++directives;
    // Every directive other than "%%" is counted, so both "%d" and the second "%s" of "%s of %s"
    // fail.
    if (!is_s || directives != 1)
      Assertion_Failure("Format_S: only one %s allowed in \"" + std::string(Fmt) + "\"",
                        "text_format", __LINE__);
    i = j;
  }
  return Format(Fmt, {S});
}

std::string Int_To_Str(int64_t Value) {
  return std::to_string(Value);
}

std::string Int_To_Hex(int32_t Value, int Digits) {
  // Converting to the unsigned type of the same width keeps a negative value at its own width: -1
  // gives "FFFFFFFF", not 16 digits.
  return Hex(static_cast<uint32_t>(Value), Digits);
}

std::string Int_To_Hex(uint32_t Value, int Digits) {
  return Hex(Value, Digits);
}

std::string Int_To_Hex(int64_t Value, int Digits) {
  return Hex(static_cast<uint64_t>(Value), Digits);
}

std::string Int_To_Hex(uint64_t Value, int Digits) {
  return Hex(Value, Digits);
}

std::string Bool_To_Str(bool Value) {
  return Value ? "TRUE" : "FALSE";
}

std::string Choose_Str(bool Condition, std::string_view IfTrue, std::string_view IfFalse) {
  return std::string(Condition ? IfTrue : IfFalse);
}

std::string Attribute_Letters(uint32_t Flags) {
  struct Letter {
    uint32_t flag;
    size_t place;
    char letter;
  };
  // 0x4000 comes after 0x800: both use the last place and "y" wins.
  static constexpr Letter kLetters[] = {{0x20, 0, 'a'},  {0x10, 1, 'd'},  {0x08, 2, 'l'},
                                        {0x04, 3, 's'},  {0x02, 4, 'h'},  {0x01, 5, 'r'},
                                        {0x800, 6, 'c'}, {0x4000, 6, 'y'}};
  // Example: Flags 0x21 sets places 0 and 5, giving "a____r_".
  std::string out = "_______";
  for (const Letter& l : kLetters)
    if (Flags & l.flag) out[l.place] = l.letter;
  return out;
}

int Percent(int64_t Cur, int64_t From, int64_t To) {
  // Checked before Cur <= From, so an empty range with From = To = Cur counts as complete.
  if (To <= Cur) return 100;
  if (Cur <= From) return 0;
  // Differences in floating point: Cur - From cannot overflow there. nearbyint rounds halves
  // to even in the default rounding mode.
  const double share = (static_cast<double>(Cur) - static_cast<double>(From)) /
                       (static_cast<double>(To) - static_cast<double>(From));
  // Cur 1 in 0..8 is 12.5 and rounds to 12; Cur 3 is 37.5 and rounds to 38.
  return static_cast<int>(std::nearbyint(share * 100.0));
}

std::string Box_Text(std::string_view Text, int MinWidth, int MinLines) {
  const std::vector<std::string> lines = Split_Lines(Text);
  int width = MinWidth < 0 ? 0 : MinWidth;
  for (const std::string& line : lines) width = std::max(width, Code_Point_Count(line));
  const std::string edge = "+" + std::string(static_cast<size_t>(width), '-') + "+";
  std::string out = edge;
  for (const std::string& line : lines) out += "\r\n|" + Pad_Right(line, width) + "|";
  // Example: "ab" with MinWidth 0 and MinLines 2 adds one filler, giving "+--+", "|ab|", "+  +",
  // "+--+", with no CR LF after the last edge.
  for (int written = static_cast<int>(lines.size()); written < MinLines; ++written)
    out += "\r\n+" + Spaces(width) + "+";
  out += "\r\n" + edge;
  return out;
}

}  // namespace quarvel
