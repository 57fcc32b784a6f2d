// Delphi-style Format, the one formatter for every message and label text of the program.
//
// Directives: "%" [index ":"] ["-"] [width] ["." precision] type, where width and precision may
// be "*" (taken from the arguments) and type is one of
//   d u   decimal integer; precision = minimum digits, zero padded ("%.2d" of 5 is "05")
//   x     upper-case hexadecimal of the integer's two's complement in its own width
//   s     string; precision = maximum characters
//   f n   fixed point, precision decimals (default 2); n adds "," thousands separators
//   e g   scientific and general form (default precision 15)
//   %%    a literal "%"
// Width pads with spaces on the left, or on the right with "-". A directive whose argument is
// missing or of the wrong kind throws EConvertError, as a programming error should.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace quarvel {

class TFormatArg {
 public:
  enum class Kind { Integer, Unsigned, Float, String };

  TFormatArg(int v) : fKind(Kind::Integer), fInt(v), fBits(32) {}
  TFormatArg(long v) : fKind(Kind::Integer), fInt(v), fBits(64) {}
  TFormatArg(long long v) : fKind(Kind::Integer), fInt(v), fBits(64) {}
  TFormatArg(unsigned v) : fKind(Kind::Unsigned), fUInt(v), fBits(32) {}
  TFormatArg(unsigned long v) : fKind(Kind::Unsigned), fUInt(v), fBits(64) {}
  TFormatArg(unsigned long long v) : fKind(Kind::Unsigned), fUInt(v), fBits(64) {}
  TFormatArg(short v) : TFormatArg(static_cast<int>(v)) {}
  TFormatArg(unsigned short v) : TFormatArg(static_cast<unsigned>(v)) {}
  TFormatArg(signed char v) : TFormatArg(static_cast<int>(v)) {}
  TFormatArg(unsigned char v) : TFormatArg(static_cast<unsigned>(v)) {}
  TFormatArg(double v) : fKind(Kind::Float), fFloat(v) {}
  TFormatArg(float v) : fKind(Kind::Float), fFloat(v) {}
  TFormatArg(long double v) : fKind(Kind::Float), fFloat(static_cast<double>(v)) {}
  TFormatArg(const char* v) : fKind(Kind::String), fString(v ? v : "") {}
  TFormatArg(std::string_view v) : fKind(Kind::String), fString(v) {}
  TFormatArg(const std::string& v) : fKind(Kind::String), fString(v) {}
  TFormatArg(bool) = delete;  // say "TRUE"/"FALSE" explicitly

  Kind kind() const { return fKind; }
  int64_t as_int() const { return fInt; }
  uint64_t as_uint() const { return fUInt; }
  double as_float() const { return fFloat; }
  std::string_view as_string() const { return fString; }
  int bits() const { return fBits; }

 private:
  Kind fKind;
  union {
    int64_t fInt;
    uint64_t fUInt;
    double fFloat;
  };
  std::string_view fString;
  int fBits = 64;
};

std::string Format(std::string_view fmt, std::initializer_list<TFormatArg> args = {});

}  // namespace quarvel
