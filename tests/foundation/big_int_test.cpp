/*
 * Checks TBigInt, a signed integer held as base-256 digits with at most 256 of them. It is tested
 * against int64_t arithmetic, against values well beyond 64 bits, and at its size limit. Numerals
 * are read and written through an alphabet string in which each character's position gives its
 * digit value, so the same calls handle decimal, base 36, hexadecimal and binary. Every failure is
 * expected as an ENotifyException with a fixed message.
 */
#include "foundation/big_int.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "foundation/exceptions.h"

namespace quarvel {
namespace {

using ::testing::ThrowsMessage;

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
const char* const kDecimal = "0123456789";
const char* const kBase36 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

TBigInt Big(int64_t v) {
  return TBigInt(v);
}

TBigInt Dec(const std::string& numeral) {
  return TBigInt::From_Numeral(numeral, kDecimal);
}

// Zero, both signs, 255 and 256 on either side of a byte boundary, and the int64 limits, so the
// pairwise test below meets sums and products that both fit and overflow.
const int64_t kSamples[] = {0,
                            1,
                            -1,
                            7,
                            -7,
                            255,
                            256,
                            -65536,
                            1000000007,
                            -3037000499,
                            4294967296,
                            kMax / 3,
                            -(kMax / 5),
                            kMax,
                            kMin,
                            kMin + 1,
                            123456789012345};

TEST(BigInt, Int64RoundTrip) {
  for (const int64_t v : kSamples) {
    EXPECT_EQ(v, Big(v).To_Int64()) << v;
    EXPECT_EQ(std::to_string(v), Big(v).To_Numeral(kDecimal)) << v;
    EXPECT_EQ(v, Dec(std::to_string(v)).To_Int64()) << v;
  }
}

TEST(BigInt, ArithmeticAgreesWithInt64) {
  for (const int64_t a : kSamples) {
    for (const int64_t b : kSamples) {
      SCOPED_TRACE(std::to_string(a) + ", " + std::to_string(b));
      int64_t expected = 0;
      // The GCC/Clang overflow builtins give the exact int64 result and report overflow. Only
      // results that fit in int64 can serve as expected values.
      if (!__builtin_add_overflow(a, b, &expected)) {
        EXPECT_EQ(expected, (Big(a) + Big(b)).To_Int64());
      }
      if (!__builtin_sub_overflow(a, b, &expected)) {
        EXPECT_EQ(expected, (Big(a) - Big(b)).To_Int64());
      }
      if (!__builtin_mul_overflow(a, b, &expected)) {
        EXPECT_EQ(expected, (Big(a) * Big(b)).To_Int64());
      }
      EXPECT_EQ(a < b ? -1 : a > b ? 1 : 0, TBigInt::Compare(Big(a), Big(b)));
      // kMin / -1 overflows int64, so that pair is skipped. The values compared are C++'s
      // truncating / and %, so Div_Mod must round toward zero and give the remainder the
      // dividend's sign.
      if (b != 0 && !(a == kMin && b == -1)) {
        TBigInt q, r;
        TBigInt::Div_Mod(Big(a), Big(b), q, r);
        EXPECT_EQ(a / b, q.To_Int64());
        EXPECT_EQ(a % b, r.To_Int64());
      }
    }
  }
}

TEST(BigInt, BeyondSixtyFourBits) {
  const TBigInt two64 = Dec("18446744073709551616");
  // 2^64 is a 1 followed by eight zero bytes, so it needs nine base-256 digits.
  EXPECT_EQ(9, two64.Digit_Count());
  EXPECT_THAT([&] { two64.To_Int64(); }, ThrowsMessage<ENotifyException>("Number too big"));
  // 2^63 is one past kMax and is refused, while its negation is exactly kMin and converts.
  EXPECT_THAT([] { Dec("9223372036854775808").To_Int64(); },
              ThrowsMessage<ENotifyException>("Number too big"));
  EXPECT_EQ(kMin, Dec("-9223372036854775808").To_Int64());

  const TBigInt two128 = two64 * two64;
  EXPECT_EQ("340282366920938463463374607431768211456", two128.To_Numeral(kDecimal));
  TBigInt q, r;
  TBigInt::Div_Mod(two128 + Big(5), two64, q, r);
  EXPECT_EQ(two64, q);
  EXPECT_EQ(5, r.To_Int64());
  // -(2^128 + 5) divided by 2^64 gives quotient -2^64 and remainder -5, the truncating pair.
  TBigInt::Div_Mod(Big(0) - two128 - Big(5), two64, q, r);
  EXPECT_EQ(Big(0) - two64, q);
  EXPECT_EQ(-5, r.To_Int64());
  // 2^128 - 1 is 128 one-bits, which is thirty-two F digits in hexadecimal.
  EXPECT_EQ((two128 - Big(1)).To_Numeral("0123456789ABCDEF"), std::string(32, 'F'));
  // UCompare and UAdd work on magnitudes: |-5| > |3|, |-5| = |5|, and |-(2^64 - 1)| + |-1| = 2^64.
  EXPECT_EQ(1, TBigInt::UCompare(Big(-5), Big(3)));
  EXPECT_EQ(0, TBigInt::UCompare(Big(-5), Big(5)));
  EXPECT_EQ(two64, TBigInt::UAdd(Dec("-18446744073709551615"), Big(-1)));
}

TEST(BigInt, Base36FragmentNumerals) {
  // Fragment n >= 1000 is named by "A00" + (n - 1000) in base 36.
  const TBigInt a00 = TBigInt::From_Numeral("A00", kBase36);
  // A is digit 10 in kBase36, so A00 is 10 * 36^2 = 12960.
  EXPECT_EQ(12960, a00.To_Int64());
  // Fragment 34695 adds 33695 to 12960, giving 46655 = 36^3 - 1, written ZZZ. One more gives 36^3,
  // the first four-digit numeral.
  const struct {
    int64_t fragment;
    const char* extension;
  } cases[] = {{1000, "A00"}, {1001, "A01"},  {1035, "A0Z"},
               {1036, "A10"}, {34695, "ZZZ"}, {34696, "1000"}};
  for (const auto& c : cases)
    EXPECT_EQ(c.extension, (a00 + Big(c.fragment - 1000)).To_Numeral(kBase36)) << c.fragment;

  EXPECT_EQ(-35, TBigInt::From_Numeral("-Z", kBase36).To_Int64());
  EXPECT_EQ("0", Big(0).To_Numeral(kBase36));
  // A minus sign before zero still yields zero, with sign 0.
  EXPECT_EQ(0, TBigInt::From_Numeral("-0", kBase36).Sign());
  for (const int64_t v : kSamples)
    EXPECT_EQ(v, TBigInt::From_Numeral(Big(v).To_Numeral(kBase36), kBase36).To_Int64()) << v;
  EXPECT_EQ("1Y2P0IJ32E8E7", Big(kMax).To_Numeral(kBase36));
}

TEST(BigInt, ResultsBeyond256DigitsAreErrors) {
  // 2048 one-bits: the largest magnitude there is.
  const TBigInt largest = TBigInt::From_Numeral(std::string(2048, '1'), "01");
  // 2^2048 - 1 is 256 bytes of 0xFF and exactly fills the digit limit, so any step to a larger
  // magnitude must fail.
  EXPECT_EQ(256, largest.Digit_Count());
  const TBigInt negative_largest = Big(0) - largest;
  EXPECT_THAT([&] { largest + Big(1); }, ThrowsMessage<ENotifyException>("Addition error"));
  EXPECT_THAT([&] { negative_largest + Big(-1); },
              ThrowsMessage<ENotifyException>("Addition error"));
  EXPECT_THAT([&] { largest - Big(-1); }, ThrowsMessage<ENotifyException>("Substraction error"));
  EXPECT_THAT([&] { TBigInt::UAdd(negative_largest, Big(1)); },
              ThrowsMessage<ENotifyException>("UAddition error"));
  EXPECT_EQ(Big(0), largest - largest);
  // Results that come back within the limit still succeed: -(2^2048 - 1) + (2^2048 - 2) = -1.
  EXPECT_EQ(Big(0) - Big(1), negative_largest + (largest - Big(1)));

  const TBigInt two1023 = TBigInt::From_Numeral("1" + std::string(1023, '0'), "01");
  const TBigInt two1024 = two1023 * Big(2);
  const TBigInt two2047 = two1024 * two1023;  // 256 digits, top one 0x80
  EXPECT_EQ(256, two2047.Digit_Count());
  // Digit(255) is the most significant place, and 2^2047 sets only its top bit.
  EXPECT_EQ(0x80, two2047.Digit(255));
  // 2^1024 squared is 2^2048, which is one digit past the limit.
  EXPECT_THAT([&] { two1024* two1024; }, ThrowsMessage<ENotifyException>("Multiplication error"));
  EXPECT_THAT([&] { largest* largest; }, ThrowsMessage<ENotifyException>("Multiplication error"));
  // One digit more than fits, found only from the product itself.
  EXPECT_THAT([&] { largest* Big(2); }, ThrowsMessage<ENotifyException>("Multiplication error"));

  TBigInt q, r;
  // (2^1024 - 1) * 2^1024 + (2^1024 - 1) = 2^2048 - 1, so the quotient and the remainder are both
  // 2^1024 - 1.
  TBigInt::Div_Mod(largest, two1024, q, r);
  EXPECT_EQ(two1024 - Big(1), q);
  EXPECT_EQ(two1024 - Big(1), r);
  EXPECT_THAT([&] { TBigInt::Div_Mod(largest, Big(0), q, r); },
              ThrowsMessage<ENotifyException>("Division by zero"));
}

TEST(BigInt, HostileNumeralsRaiseClearErrors) {
  // 2^2048 needs 257 base-256 digits. The 100000-digit base-36 numeral is refused with the same
  // message.
  EXPECT_THAT([] { TBigInt::From_Numeral("1" + std::string(2048, '0'), "01"); },
              ThrowsMessage<ENotifyException>(
                  "Numeral too long: its value needs more than 256 base-256 digits"));
  EXPECT_THAT([] { TBigInt::From_Numeral(std::string(100000, 'Z'), kBase36); },
              ThrowsMessage<ENotifyException>(
                  "Numeral too long: its value needs more than 256 base-256 digits"));
  // Leading zeros add no value, however many there are.
  EXPECT_EQ(1, TBigInt::From_Numeral(std::string(100000, '0') + "1", kBase36).To_Int64());
  // The message gives the character's code (120 for 'x') and its 1-based position; 'x' is the
  // third character of 12x4.
  EXPECT_THAT([] { Dec("12x4"); }, ThrowsMessage<ENotifyException>(
                                       "Numeral: character #120 at position 3 is not a digit"));
  // Lowercase letters are not digits of kBase36, and the sign takes position 1.
  EXPECT_THAT(
      [] { TBigInt::From_Numeral("-a", kBase36); },
      ThrowsMessage<ENotifyException>("Numeral: character #97 at position 2 is not a digit"));
  // A minus sign is accepted only in front, so here it is reported as a non-digit at position 2.
  EXPECT_THAT([] { Dec("1-2"); }, ThrowsMessage<ENotifyException>(
                                      "Numeral: character #45 at position 2 is not a digit"));
  EXPECT_THAT([] { Dec(""); }, ThrowsMessage<ENotifyException>("Numeral without digits"));
  // A lone sign counts as a numeral with no digits.
  EXPECT_THAT([] { Dec("-"); }, ThrowsMessage<ENotifyException>("Numeral without digits"));
  // The alphabet must have 2 to 256 characters, and both From_Numeral and To_Numeral check this.
  EXPECT_THAT([] { TBigInt::From_Numeral("0", "0"); },
              ThrowsMessage<ENotifyException>("Numeral alphabet must have 2 to 256 digits, not 1"));
  EXPECT_THAT([] { Big(5).To_Numeral(""); },
              ThrowsMessage<ENotifyException>("Numeral alphabet must have 2 to 256 digits, not 0"));
}

}  // namespace
}  // namespace quarvel
