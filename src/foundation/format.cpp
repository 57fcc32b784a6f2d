/*
 * Implements Format by scanning the format string once, copying plain text and turning each
 * directive into text from an argument. Each directive's optional index, "-" flag, width and
 * precision are read first. The lower-cased type letter then picks a helper: Integer_Text for d, u
 * and x and for whole numbers under f, n and m; Fixed, Scientific or General for floating values.
 * All arguments come through one shared cursor, next_arg, which an index can move. Every error,
 * from a missing argument to an unknown type, goes through Invalid_Format and throws
 * EConvertError.
 */
#include "foundation/format.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "foundation/exceptions.h"

namespace quarvel {

namespace {

[[noreturn]] void Invalid_Format(std::string_view fmt) {
  throw EConvertError("Format '" + std::string(fmt) + "' invalid or incompatible with argument");
}

// Puts a comma before each group of three digits, counted from the right. For "1234567" (n = 7),
// commas go before i = 1 and i = 4, giving "1,234,567"; three digits or fewer stay as they are.
std::string Group_Thousands(const std::string& digits) {
  std::string out;
  const size_t n = digits.size();
  out.reserve(n + n / 3);
  for (size_t i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return out;
}

std::string Fixed(double value, int precision, bool thousands) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // The largest double printed with %f has 309 integer digits, so precision plus 330 leaves room
  // for the sign, the point and the terminator.
  std::vector<char> buf(static_cast<size_t>(precision) + 330);
  std::snprintf(buf.data(), buf.size(), "%.*f", precision, value);
  std::string text(buf.data());
  if (!thousands) return text;
  // Only the integer part is grouped, and the sign is split off first so it never counts as a
  // digit.
  const bool negative = !text.empty() && text[0] == '-';
  const std::string body = negative ? text.substr(1) : text;
  const auto dot = body.find('.');
  const std::string int_part = body.substr(0, dot);
  const std::string frac_part = dot == std::string::npos ? std::string() : body.substr(dot);
  std::string out = negative ? std::string("-") : std::string();
  out += Group_Thousands(int_part);
  out += frac_part;
  return out;
}

// Delphi writes exponents with a sign and at least three digits: 1.5E+003.
std::string Scientific(double value, int precision) {
  char buf[64];
  // Precision counts significant digits: one goes before the point and precision - 1 after it. For
  // example, 1500 with precision 2 prints "1.5E+03" and becomes "1.5E+003".
  std::snprintf(buf, sizeof buf, "%.*E", precision > 0 ? precision - 1 : 0, value);
  std::string text(buf);
  const auto e = text.find('E');
  // NaN and infinity print as "NAN", "INF" or "-INF", which hold no 'E', so they come back
  // unchanged.
  if (e == std::string::npos || e + 2 > text.size()) return text;
  // Skips the 'E' and the sign that %E always writes, then left-pads the exponent digits with
  // zeros to three.
  std::string exponent = text.substr(e + 2);
  while (exponent.size() < 3) exponent.insert(exponent.begin(), '0');
  return text.substr(0, e + 2) + exponent;
}

std::string General(double value, int precision) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*G", precision, value);
  return buf;
}

std::string Integer_Text(const TFormatArg& arg, char type, std::string_view fmt) {
  bool negative = false;
  uint64_t magnitude = 0;
  if (arg.kind() == TFormatArg::Kind::Integer) {
    const int64_t v = arg.as_int();
    if (type == 'x') {
      // Hexadecimal shows the two's complement in the argument's own width: -1 from an int gives
      // FFFFFFFF, and from a long long gives FFFFFFFFFFFFFFFF.
      magnitude = arg.bits() == 32 ? static_cast<uint32_t>(v) : static_cast<uint64_t>(v);
    } else {
      negative = v < 0;
      // Negating in unsigned arithmetic keeps the most negative value exact: INT64_MIN gives the
      // magnitude 9223372036854775808 with no signed overflow.
      magnitude = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    }
  } else if (arg.kind() == TFormatArg::Kind::Unsigned) {
    magnitude = arg.as_uint();
  } else {
    Invalid_Format(fmt);
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, type == 'x' ? "%llX" : "%llu",
                static_cast<unsigned long long>(magnitude));
  return std::string(negative ? "-" : "") + buf;
}

// Widens integer arguments to double for e and g; a string argument throws.
double Float_Value(const TFormatArg& arg, std::string_view fmt) {
  switch (arg.kind()) {
    case TFormatArg::Kind::Float:
      return arg.as_float();
    case TFormatArg::Kind::Integer:
      return static_cast<double>(arg.as_int());
    case TFormatArg::Kind::Unsigned:
      return static_cast<double>(arg.as_uint());
    default:
      Invalid_Format(fmt);
  }
}

}  // namespace

std::string Format(std::string_view fmt, std::initializer_list<TFormatArg> args_list) {
  const TFormatArg* args = args_list.begin();
  const size_t arg_count = args_list.size();
  size_t next_arg = 0;
  // Every argument is taken through this lambda, which throws once the cursor is past the last
  // argument.
  auto take_arg = [&]() -> const TFormatArg& {
    if (next_arg >= arg_count) Invalid_Format(fmt);
    return args[next_arg++];
  };
  // Star widths, precisions and indexes must be integer arguments; a float or a string throws.
  auto take_int = [&]() -> int {
    const TFormatArg& a = take_arg();
    if (a.kind() == TFormatArg::Kind::Integer) return static_cast<int>(a.as_int());
    if (a.kind() == TFormatArg::Kind::Unsigned) return static_cast<int>(a.as_uint());
    Invalid_Format(fmt);
  };

  std::string out;
  out.reserve(fmt.size() + 16);
  size_t i = 0;
  const size_t n = fmt.size();
  while (i < n) {
    const char c = fmt[i++];
    if (c != '%') {
      out.push_back(c);
      continue;
    }
    // A '%' at the very end of fmt starts no directive and throws.
    if (i >= n) Invalid_Format(fmt);
    if (fmt[i] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    // Optional "index:" — a number followed by a colon selects the argument.
    size_t j = i;
    // The index is scanned with the lookahead j. Digits not followed by ':' leave i where it was
    // and are read again below as the width, so "%5d" has a width and "%1:d" an index.
    int number = -1;
    bool star = false;
    if (j < n && fmt[j] == '*') {
      star = true;
      ++j;
    } else {
      while (j < n && fmt[j] >= '0' && fmt[j] <= '9') {
        number = (number < 0 ? 0 : number) * 10 + (fmt[j] - '0');
        // The 100000 cap keeps number, width and precision far from int overflow on long digit
        // runs.
        if (number > 100000) Invalid_Format(fmt);
        ++j;
      }
    }
    if (j < n && fmt[j] == ':') {
      if (star) {
        number = take_int();
      }
      if (number < 0) number = 0;
      // Moving the shared cursor makes later directives continue after the chosen argument:
      // Format("%1:s %0:s %s", {"a", "b"}) gives "b a b".
      next_arg = static_cast<size_t>(number);
      i = j + 1;
    }
    bool left = false;
    if (i < n && fmt[i] == '-') {
      left = true;
      ++i;
    }
    int width = -1;
    if (i < n && fmt[i] == '*') {
      width = take_int();
      ++i;
    } else {
      while (i < n && fmt[i] >= '0' && fmt[i] <= '9') {
        width = (width < 0 ? 0 : width) * 10 + (fmt[i] - '0');
        if (width > 100000) Invalid_Format(fmt);
        ++i;
      }
    }
    int precision = -1;
    if (i < n && fmt[i] == '.') {
      ++i;
      precision = 0;
      if (i < n && fmt[i] == '*') {
        precision = take_int();
        ++i;
      } else {
        while (i < n && fmt[i] >= '0' && fmt[i] <= '9') {
          precision = precision * 10 + (fmt[i] - '0');
          if (precision > 100000) Invalid_Format(fmt);
          ++i;
        }
      }
    }
    if (i >= n) Invalid_Format(fmt);
    // OR-ing with 0x20 lowers ASCII letters, so "%D" and "%d" are the same directive.
    const char type = static_cast<char>(fmt[i] | 0x20);  // directives ignore case
    ++i;

    std::string text;
    switch (type) {
      case 'd':
      case 'u':
      case 'x': {
        const TFormatArg& a = take_arg();
        // A negative signed argument under %u is shown as its two's complement in its own width:
        // -1 from an int prints 4294967295.
        if (type == 'u' && a.kind() == TFormatArg::Kind::Integer && a.as_int() < 0) {
          text = Integer_Text(TFormatArg(static_cast<unsigned long long>(
                                  a.bits() == 32 ? static_cast<uint32_t>(a.as_int())
                                                 : static_cast<uint64_t>(a.as_int()))),
                              'd', fmt);
        } else {
          text = Integer_Text(a, type, fmt);
        }
        // For integers, precision pads the digits with zeros but leaves the sign alone: "%.3d" of
        // -5 gives "-005".
        if (precision > 0) {
          const bool negative = !text.empty() && text[0] == '-';
          std::string digits = negative ? text.substr(1) : text;
          if (static_cast<int>(digits.size()) < precision)
            digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
          text = (negative ? "-" : "") + digits;
        }
        break;
      }
      case 's': {
        const TFormatArg& a = take_arg();
        if (a.kind() != TFormatArg::Kind::String) Invalid_Format(fmt);
        text = std::string(a.as_string());
        // Truncation counts bytes of the string.
        if (precision >= 0 && static_cast<int>(text.size()) > precision)
          text.resize(static_cast<size_t>(precision));
        break;
      }
      case 'f':
      case 'n':
      case 'm': {
        const TFormatArg& a = take_arg();
        // Decimals default to 2 and are capped at 18.
        const int decimals = precision < 0 ? 2 : std::min(precision, 18);
        if (a.kind() == TFormatArg::Kind::Float) {
          text = Fixed(a.as_float(), decimals, type != 'f');
        } else {
          // Whole numbers keep every digit, also beyond the 53 bits a double holds.
          text = Integer_Text(a, 'd', fmt);
          // Integer_Text always returns at least one digit, so text[0] exists. For n and m the
          // digits are grouped, then the decimals are appended as zeros: %n of 1234567 gives
          // "1,234,567.00".
          const bool negative = text[0] == '-';
          if (type != 'f') {
            std::string grouped = negative ? std::string("-") : std::string();
            grouped += Group_Thousands(text.substr(negative ? 1 : 0));
            text = std::move(grouped);
          }
          if (decimals > 0) {
            text += '.';
            text.append(static_cast<size_t>(decimals), '0');
          }
        }
        break;
      }
      case 'e':
        // For e and g, precision defaults to 15 when none is given.
        text = Scientific(Float_Value(take_arg(), fmt), precision < 0 ? 15 : precision);
        break;
      case 'g':
        text = General(Float_Value(take_arg(), fmt), precision < 0 ? 15 : precision);
        break;
      default:
        Invalid_Format(fmt);
    }
    // Width is a minimum counted in bytes; longer text is never cut.
    if (width > static_cast<int>(text.size())) {
      const std::string pad(static_cast<size_t>(width) - text.size(), ' ');
      text = left ? text + pad : pad + text;
    }
    out += text;
  }
  return out;
}

}  // namespace quarvel
