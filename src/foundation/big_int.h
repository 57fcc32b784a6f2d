// Integers beyond 64 bits: a sign and up to 256 base-256 digits. Used to count in numerals of
// any digit alphabet (fragment file extensions in base 36), so the operations favour clarity
// over speed. Every error raises ENotifyException.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarvel {

class TBigInt {
 public:
  static constexpr int kMaxDigits = 256;

  TBigInt() = default;  // zero
  explicit TBigInt(int64_t value);

  static TBigInt From_Int64(int64_t value) { return TBigInt(value); }
  // "Number too big" when the value lies outside the signed 64-bit range.
  int64_t To_Int64() const;

  // The value of a numeral whose digits are the characters of Alphabet (the base is its
  // length, 2 to 256); a leading "-" makes it negative. A character outside the alphabet, an
  // empty numeral or a value beyond 256 digits raise clear errors.
  static TBigInt From_Numeral(std::string_view Numeral, std::string_view Alphabet);
  std::string To_Numeral(std::string_view Alphabet) const;

  // "Addition error" / "Substraction error" / "Multiplication error" when the result needs more
  // than 256 digits.
  static TBigInt Add(const TBigInt& a, const TBigInt& b);
  static TBigInt Subtract(const TBigInt& a, const TBigInt& b);
  static TBigInt Multiply(const TBigInt& a, const TBigInt& b);
  // Truncating division (the quotient rounds toward zero, the remainder takes the dividend's
  // sign); "Division by zero" for a zero divisor.
  static void Div_Mod(const TBigInt& a, const TBigInt& b, TBigInt& quotient, TBigInt& remainder);
  // -1, 0 or 1.
  static int Compare(const TBigInt& a, const TBigInt& b);

  // |a| + |b|; "UAddition error" beyond 256 digits.
  static TBigInt UAdd(const TBigInt& a, const TBigInt& b);
  // Compares |a| and |b|; "Ucompare invalid" for a number whose digits are not in normal form.
  static int UCompare(const TBigInt& a, const TBigInt& b);

  int Sign() const { return fCount == 0 ? 0 : fSign; }
  int Digit_Count() const { return fCount; }
  // Digit i (least significant first); 0 beyond the used digits.
  uint8_t Digit(int i) const { return i >= 0 && i < fCount ? fDigits[i] : 0; }

  friend TBigInt operator+(const TBigInt& a, const TBigInt& b) { return Add(a, b); }
  friend TBigInt operator-(const TBigInt& a, const TBigInt& b) { return Subtract(a, b); }
  friend TBigInt operator*(const TBigInt& a, const TBigInt& b) { return Multiply(a, b); }
  friend bool operator==(const TBigInt& a, const TBigInt& b) { return Compare(a, b) == 0; }
  friend bool operator<(const TBigInt& a, const TBigInt& b) { return Compare(a, b) < 0; }

 private:
  // Drops leading zero digits; zero is positive.
  void Normalize();
  // Signed sum of a and b × b_sign; false when it does not fit.
  static bool Signed_Sum(const TBigInt& a, const TBigInt& b, int b_sign, TBigInt& out);

  std::array<uint8_t, kMaxDigits> fDigits{};
  int fCount = 0;  // digits in use; the top one is not zero
  int fSign = 1;   // +1 or -1
};

}  // namespace quarvel
