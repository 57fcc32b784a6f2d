/*
 * Implements TBigInt arithmetic on least-significant-first base-256 digit arrays. The helpers in
 * the unnamed namespace work on bare magnitudes, a digit array plus a count, and the members add
 * the sign and then call Normalize so that the top digit is non-zero and zero is positive. Add and
 * Subtract both go through Signed_Sum, which chooses magnitude addition or subtraction from the
 * two signs. Numerals are read by repeated multiply-add and written by repeated small division.
 * The helpers report a result past 256 digits as false, and the members turn that into
 * ENotifyException.
 */
#include "foundation/big_int.h"

#include <algorithm>

#include "foundation/exceptions.h"
#include "foundation/format.h"

namespace quarvel {

namespace {

using TDigits = std::array<uint8_t, TBigInt::kMaxDigits>;

// |a| + |b| into out; false when a carry leaves the top digit.
bool Magnitude_Add(const TDigits& a, int na, const TDigits& b, int nb, TDigits& out, int& n) {
  // Digits past na or nb count as zero. For example, 0xFF + 0x01 gives a sum of 0x100: 0x00 is
  // stored and the carry of 1 becomes a new top digit, so n = 2.
  const int count = std::max(na, nb);
  unsigned carry = 0;
  for (int i = 0; i < count; ++i) {
    const unsigned sum = (i < na ? a[i] : 0u) + (i < nb ? b[i] : 0u) + carry;
    out[i] = static_cast<uint8_t>(sum);
    carry = sum >> 8;
  }
  n = count;
  if (carry == 0) return true;
  // A carry out of digit 255 would need a 257th digit, so the sum does not fit.
  if (count == TBigInt::kMaxDigits) return false;
  out[n++] = static_cast<uint8_t>(carry);
  return true;
}

// |a| - |b| into out for |a| >= |b|.
void Magnitude_Sub(const TDigits& a, int na, const TDigits& b, int nb, TDigits& out, int& n) {
  // borrow is 0 or 1, and a negative diff borrows 256 from the next digit (0x00 - 0x01 gives 0xFF,
  // borrow 1). Because |a| >= |b|, no borrow is left after the last digit. Digit i is read before
  // it is written, so out may be the same array as a, as Div_Mod uses it.
  int borrow = 0;
  for (int i = 0; i < na; ++i) {
    int diff = a[i] - (i < nb ? b[i] : 0) - borrow;
    borrow = diff < 0;
    if (borrow) diff += 256;
    out[i] = static_cast<uint8_t>(diff);
  }
  // n = na can leave leading zero digits, which the caller removes with Normalize.
  n = na;
}

int Magnitude_Compare(const TDigits& a, int na, const TDigits& b, int nb) {
  // Taking the longer one as larger is right only for normalized magnitudes, which have no leading
  // zero digits.
  if (na != nb) return na < nb ? -1 : 1;
  for (int i = na - 1; i >= 0; --i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

// digits := digits × factor + addend; false when the result needs more than 256 digits.
bool Multiply_Add_Small(TDigits& digits, int& n, unsigned factor, unsigned addend) {
  // The addend enters as the first carry, so this also works on n = 0: 0 × 36 + 7 pushes the
  // single digit 7. Callers pass a factor and an addend of at most 256, so v stays far inside
  // unsigned.
  unsigned carry = addend;
  for (int i = 0; i < n; ++i) {
    const unsigned v = digits[i] * factor + carry;
    digits[i] = static_cast<uint8_t>(v);
    carry = v >> 8;
  }
  while (carry != 0) {
    if (n == TBigInt::kMaxDigits) return false;
    digits[n++] = static_cast<uint8_t>(carry);
    carry >>= 8;
  }
  return true;
}

// digits := digits div divisor; returns the remainder.
unsigned Divide_Small(TDigits& digits, int& n, unsigned divisor) {
  unsigned remainder = 0;
  for (int i = n - 1; i >= 0; --i) {
    // remainder < divisor <= 256, so v is below 65536 and v / divisor < 256 fits one digit.
    const unsigned v = (remainder << 8) | digits[i];
    digits[i] = static_cast<uint8_t>(v / divisor);
    remainder = v % divisor;
  }
  while (n > 0 && digits[n - 1] == 0) --n;
  return remainder;
}

}  // namespace

TBigInt::TBigInt(int64_t value) {
  fSign = value < 0 ? -1 : 1;
  // Negating in unsigned gives the magnitude even for INT64_MIN, whose negation would overflow
  // int64_t.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  // Zero leaves fCount at 0 with a positive sign.
  while (magnitude != 0) {
    fDigits[fCount++] = static_cast<uint8_t>(magnitude);
    magnitude >>= 8;
  }
}

void TBigInt::Normalize() {
  while (fCount > 0 && fDigits[fCount - 1] == 0) --fCount;
  if (fCount == 0) fSign = 1;
}

int64_t TBigInt::To_Int64() const {
  // More than 8 digits cannot fit in 64 bits.
  if (fCount > 8) throw ENotifyException("Number too big");
  uint64_t magnitude = 0;
  for (int i = fCount - 1; i >= 0; --i) magnitude = (magnitude << 8) | fDigits[i];
  // A negative value may reach 2^63 (INT64_MIN), but a positive one only 2^63 - 1.
  const uint64_t limit = (uint64_t{1} << 63) - (fSign < 0 ? 0 : 1);
  if (magnitude > limit) throw ENotifyException("Number too big");
  return fSign < 0 ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

TBigInt TBigInt::From_Numeral(std::string_view Numeral, std::string_view Alphabet) {
  if (Alphabet.size() < 2 || Alphabet.size() > 256)
    throw ENotifyException(Format("Numeral alphabet must have 2 to 256 digits, not %d",
                                  {static_cast<int>(Alphabet.size())}));
  // Bytes not in the alphabet keep -1 and are reported as non-digits.
  int digit_of[256];
  std::fill(std::begin(digit_of), std::end(digit_of), -1);
  // The first occurrence of a character decides its value, as a search of the alphabet would.
  for (size_t i = Alphabet.size(); i-- > 0;)
    digit_of[static_cast<uint8_t>(Alphabet[i])] = static_cast<int>(i);

  TBigInt result;
  // A lone "-" leaves no digits and is rejected. "-0" normalizes to positive zero.
  const bool negative = !Numeral.empty() && Numeral[0] == '-';
  const std::string_view digits = negative ? Numeral.substr(1) : Numeral;
  if (digits.empty()) throw ENotifyException("Numeral without digits");
  for (size_t i = 0; i < digits.size(); ++i) {
    const int d = digit_of[static_cast<uint8_t>(digits[i])];
    // The reported position counts from 1 across the whole numeral, including a leading minus.
    if (d < 0)
      throw ENotifyException(Format("Numeral: character #%d at position %d is not a digit",
                                    {static_cast<int>(static_cast<uint8_t>(digits[i])),
                                     static_cast<int>(i + 1 + (negative ? 1 : 0))}));
    // Horner's rule. "1z" in base 36 with the alphabet 0-9a-z gives 1 × 36 + 35 = 71.
    if (!Multiply_Add_Small(result.fDigits, result.fCount, static_cast<unsigned>(Alphabet.size()),
                            static_cast<unsigned>(d)))
      throw ENotifyException("Numeral too long: its value needs more than 256 base-256 digits");
  }
  result.fSign = negative ? -1 : 1;
  result.Normalize();
  return result;
}

std::string TBigInt::To_Numeral(std::string_view Alphabet) const {
  if (Alphabet.size() < 2 || Alphabet.size() > 256)
    throw ENotifyException(Format("Numeral alphabet must have 2 to 256 digits, not %d",
                                  {static_cast<int>(Alphabet.size())}));
  // Zero has no digits, so it is written as the alphabet's first character.
  if (fCount == 0) return std::string(1, Alphabet[0]);
  // The digits are copied because Divide_Small consumes them.
  TDigits digits = fDigits;
  int n = fCount;
  std::string out;
  // Each division yields the least significant numeral digit first. The text is therefore built
  // backwards, the minus is appended last, and the whole string is reversed. For example, 71 = 1 ×
  // 36 + 35 produces the digit for 35, then the digit for 1.
  while (n > 0)
    out.push_back(Alphabet[Divide_Small(digits, n, static_cast<unsigned>(Alphabet.size()))]);
  if (fSign < 0) out.push_back('-');
  std::reverse(out.begin(), out.end());
  return out;
}

bool TBigInt::Signed_Sum(const TBigInt& a, const TBigInt& b, int b_sign, TBigInt& out) {
  // A b_sign of -1 flips b's sign, so subtraction shares the addition path.
  const int sb = b.fSign * b_sign;
  if (a.fSign == sb) {
    out.fSign = a.fSign;
    if (!Magnitude_Add(a.fDigits, a.fCount, b.fDigits, b.fCount, out.fDigits, out.fCount))
      return false;
  } else if (Magnitude_Compare(a.fDigits, a.fCount, b.fDigits, b.fCount) >= 0) {
    out.fSign = a.fSign;
    Magnitude_Sub(a.fDigits, a.fCount, b.fDigits, b.fCount, out.fDigits, out.fCount);
  } else {
    out.fSign = sb;
    Magnitude_Sub(b.fDigits, b.fCount, a.fDigits, a.fCount, out.fDigits, out.fCount);
  }
  // Equal magnitudes of opposite sign become zero, made positive here.
  out.Normalize();
  return true;
}

TBigInt TBigInt::Add(const TBigInt& a, const TBigInt& b) {
  TBigInt out;
  if (!Signed_Sum(a, b, 1, out)) throw ENotifyException("Addition error");
  return out;
}

TBigInt TBigInt::Subtract(const TBigInt& a, const TBigInt& b) {
  TBigInt out;
  if (!Signed_Sum(a, b, -1, out)) throw ENotifyException("Substraction error");
  return out;
}

TBigInt TBigInt::Multiply(const TBigInt& a, const TBigInt& b) {
  TBigInt out;
  if (a.fCount == 0 || b.fCount == 0) return out;
  // Any product of a digits × b digits needs a + b - 1 or a + b digits.
  if (a.fCount + b.fCount - 1 > kMaxDigits) throw ENotifyException("Multiplication error");
  // This is schoolbook multiplication. Each inner step masks its column to a byte, and v <= 255 +
  // 255 × 255 + 255, so every carry stays below 256. A row's last carry lands in a column that no
  // earlier row reached, so every entry of wide stays a single byte.
  std::array<uint32_t, 2 * kMaxDigits> wide{};
  for (int i = 0; i < a.fCount; ++i) {
    uint32_t carry = 0;
    for (int j = 0; j < b.fCount; ++j) {
      const uint32_t v = wide[i + j] + static_cast<uint32_t>(a.fDigits[i]) * b.fDigits[j] + carry;
      wide[i + j] = v & 0xFF;
      carry = v >> 8;
    }
    wide[i + b.fCount] += carry;
  }
  const int count = a.fCount + b.fCount;
  // count can only be 257 here, and the product fits only if that top digit is zero.
  if (count > kMaxDigits && wide[count - 1] != 0) throw ENotifyException("Multiplication error");
  out.fCount = std::min(count, kMaxDigits);
  for (int i = 0; i < out.fCount; ++i) out.fDigits[i] = static_cast<uint8_t>(wide[i]);
  out.fSign = a.fSign * b.fSign;
  out.Normalize();
  return out;
}

void TBigInt::Div_Mod(const TBigInt& a, const TBigInt& b, TBigInt& quotient, TBigInt& remainder) {
  if (b.fCount == 0) throw ENotifyException("Division by zero");
  TBigInt q;
  TBigInt r;
  // Binary long division on the magnitudes, most significant bit first.
  for (int bit = a.fCount * 8 - 1; bit >= 0; --bit) {
    // r := r × 2 + next bit of a; r < |b| before, so it stays within 256 digits.
    Multiply_Add_Small(r.fDigits, r.fCount, 2, (a.fDigits[bit / 8] >> (bit % 8)) & 1u);
    // r < 2|b| at this point, so a single subtraction brings r back below |b|. For 7 / 2 the bits
    // 1, 1, 1 give q = 3, r = 1. For -7 / 2 they give q = -3, r = -1.
    if (Magnitude_Compare(r.fDigits, r.fCount, b.fDigits, b.fCount) >= 0) {
      Magnitude_Sub(r.fDigits, r.fCount, b.fDigits, b.fCount, r.fDigits, r.fCount);
      r.Normalize();
      q.fDigits[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
    }
  }
  // The quotient has at most as many digits as a, and Normalize trims its leading zeros.
  q.fCount = a.fCount;
  q.fSign = a.fSign * b.fSign;
  q.Normalize();
  r.fSign = a.fSign;
  r.Normalize();
  // The results are built in locals and assigned last, so quotient or remainder may be the same
  // object as a or b.
  quotient = q;
  remainder = r;
}

int TBigInt::Compare(const TBigInt& a, const TBigInt& b) {
  // Sign() is 0 for zero, so zero orders between negatives and positives.
  if (a.Sign() != b.Sign()) return a.Sign() < b.Sign() ? -1 : 1;
  const int magnitude = Magnitude_Compare(a.fDigits, a.fCount, b.fDigits, b.fCount);
  // Among negatives, the larger magnitude is the smaller number.
  return a.Sign() < 0 ? -magnitude : magnitude;
}

// Signs are ignored, and out keeps its default positive sign.
TBigInt TBigInt::UAdd(const TBigInt& a, const TBigInt& b) {
  TBigInt out;
  if (!Magnitude_Add(a.fDigits, a.fCount, b.fDigits, b.fCount, out.fDigits, out.fCount))
    throw ENotifyException("UAddition error");
  out.Normalize();
  return out;
}

int TBigInt::UCompare(const TBigInt& a, const TBigInt& b) {
  // Both operands are checked because Magnitude_Compare's length shortcut holds only for
  // normalized digits.
  for (const TBigInt* x : {&a, &b})
    if (x->fCount < 0 || x->fCount > kMaxDigits ||
        (x->fCount > 0 && x->fDigits[x->fCount - 1] == 0))
      throw ENotifyException("Ucompare invalid");
  return Magnitude_Compare(a.fDigits, a.fCount, b.fDigits, b.fCount);
}

}  // namespace quarvel
