/*
 * Checks the GF(2^8) arithmetic and the P+Q parity recovery built on it. The log and antilog
 * tables must follow the polynomial 0x11D. Multiplication and division are checked against a
 * bit-by-bit reference. Build_RS must be the Q syndrome. Evaluate_Reed_Salomon and
 * Reed_Salomon_Coefficients must give back one or two values marked kRsMissing or kRsWanted, and
 * their error texts are compared word for word.
 */
#include "image/reed_solomon.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/exceptions.h"

namespace quarvel {
namespace {

TEST(GaloisField, TablesFollowTheReductionPolynomial0x11D) {
  const auto& t = Galois_Tables();
  // AntiLog[i] is 2^i. It doubles up to 0x80 at i=7; then 0x100 is reduced by 0x11D to 0x1D at i=8
  // and doubled to 0x3A at i=9. The group has order 255, so AntiLog[255] wraps back to 1.
  EXPECT_EQ(t.AntiLog[0], 1);
  EXPECT_EQ(t.AntiLog[7], 0x80);
  EXPECT_EQ(t.AntiLog[8], 0x1D);  // x^8 = x^4 + x^3 + x^2 + 1
  EXPECT_EQ(t.AntiLog[9], 0x3A);
  EXPECT_EQ(t.AntiLog[255], 1);
  EXPECT_EQ(t.Log[1], 0);
  // 2 generates the whole multiplicative group: every non-zero element once.
  std::vector<int> seen(256, 0);
  // Log must invert AntiLog for every exponent from 0 to 254.
  for (int i = 0; i < 255; ++i) {
    ++seen[t.AntiLog[static_cast<size_t>(i)]];
    EXPECT_EQ(t.Log[t.AntiLog[static_cast<size_t>(i)]], i);
  }
  for (int v = 1; v < 256; ++v) EXPECT_EQ(seen[static_cast<size_t>(v)], 1) << v;
}

TEST(GaloisField, MultiplicationMatchesCarrylessProductAndDivisionUndoesIt) {
  // The reference product is a shift-and-xor multiply into up to 15 bits. It then clears bits 15
  // down to 8 by xoring in the polynomial shifted under each set bit.
  auto slow = [](unsigned a, unsigned b) {
    unsigned p = 0;
    for (int i = 0; i < 8; ++i) {
      if (b & (1u << i)) p ^= a << i;
    }
    for (int bit = 15; bit >= 8; --bit) {
      if (p & (1u << bit)) p ^= 0x11Du << (bit - 8);
    }
    return p;
  };
  // Steps of 7 and 3 sample the byte range while still including 0 for both operands; division is
  // only checked for non-zero divisors.
  for (unsigned a = 0; a < 256; a += 7)
    for (unsigned b = 0; b < 256; b += 3) {
      const uint8_t p = GF_Mul(static_cast<uint8_t>(a), static_cast<uint8_t>(b));
      ASSERT_EQ(p, slow(a, b)) << a << "*" << b;
      if (b) {
        ASSERT_EQ(GF_Div(p, static_cast<uint8_t>(b)), a) << a << "*" << b;
      }
      // GF_Mul_Xor xors a times each source byte into the row, so from a zero row the result must
      // be the plain product.
      uint8_t row[1] = {0};
      const uint8_t src[1] = {static_cast<uint8_t>(b)};
      GF_Mul_Xor(row, src, 1, static_cast<uint8_t>(a));
      ASSERT_EQ(row[0], p);
    }
}

TEST(ReedSolomon, BuildRsIsTheQSyndrome) {
  // Build_RS sums 2^i·D_i, so a lone 1 at position i gives 2^i. For {0x80,0x80} the sum is 0x80 ^
  // 2·0x80, and 2·0x80 = 0x100 reduces to 0x1D.
  EXPECT_EQ(Build_RS({1, 0, 0}), 1);
  EXPECT_EQ(Build_RS({0, 1, 0}), 2);
  EXPECT_EQ(Build_RS({0, 0, 1}), 4);
  EXPECT_EQ(Build_RS({0x80, 0x80}), 0x80 ^ 0x1D);
  try {
    // A value above 255 is refused, and the whole list appears in the message.
    Build_RS({1, 256});
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "ERROR in Build_RS([1,256]), invalid value");
  }
}

// Every way one or two values of a P+Q set can be missing, and every choice of the wanted one,
// gives back the value that was there.
TEST(ReedSolomon, RecoversAnyOneOrTwoMissingValues) {
  // m data values plus P (the xor of all) and Q give n = m+2 entries. Because b starts at a, the
  // case a==b covers a single missing value.
  for (int m : {2, 3, 6}) {
    for (int seed = 0; seed < 20; ++seed) {
      std::vector<int> full;
      for (int i = 0; i < m; ++i) full.push_back((seed * 37 + i * 101 + 13) % 256);
      int p = 0;
      for (int v : full) p ^= v;
      const int q = Build_RS(full);
      full.push_back(p);
      full.push_back(q);
      const int n = m + 2;
      for (int a = 0; a < n; ++a)
        for (int b = a; b < n; ++b)
          for (int want : {a, b}) {
            std::vector<int> values = full;
            values[static_cast<size_t>(a)] = kRsMissing;
            values[static_cast<size_t>(b)] = kRsMissing;
            // The wanted entry is always one of the missing ones; marking it kRsWanted tells the
            // evaluator which of the two to return.
            values[static_cast<size_t>(want)] = kRsWanted;
            ASSERT_EQ(Evaluate_Reed_Salomon(values), full[static_cast<size_t>(want)])
                << "m=" << m << " seed=" << seed << " missing " << a << "," << b << " want "
                << want;
            // The precomputed linear form gives the same.
            const auto c = Reed_Salomon_Coefficients(values);
            // Only entries at zero or above are summed, so the markers get no term and the linear
            // form applies to the present values alone.
            uint8_t out = 0;
            for (size_t i = 0; i < values.size(); ++i)
              if (values[i] >= 0) out ^= GF_Mul(c[i], static_cast<uint8_t>(values[i]));
            ASSERT_EQ(out, full[static_cast<size_t>(want)]);
          }
    }
  }
}

TEST(ReedSolomon, WithoutWantedMarkerTheFirstMissingIsComputed) {
  // D0=5 D1=9: P=12, Q=5^18=23.
  EXPECT_EQ(Evaluate_Reed_Salomon({kRsMissing, 9, 12, kRsMissing}), 5);
  EXPECT_EQ(Evaluate_Reed_Salomon({5, 9, kRsMissing, kRsMissing}), 12);
  EXPECT_EQ(Evaluate_Reed_Salomon({5, 9, kRsMissing, kRsWanted}), 23);
}

TEST(ReedSolomon, WrongNumberOfValuesOrMarkersRaisesTheirOwnTexts) {
  struct TCase {
    std::vector<int> values;
    const char* text;
  };
  // A list of fewer than four entries fails before the markers are counted. A kRsWanted mark
  // counts as missing, so two kRsMissing plus one kRsWanted make three.
  const TCase cases[] = {
      {{1, kRsWanted, 3}, "Evaluate_Reed_Salomon: only 3 drives, minimum is 4"},
      {{1, 2, 3, 4}, "Evaluate_Reed_Salomon: no drive missing, nothing to calculate"},
      {{kRsMissing, kRsMissing, kRsWanted, 4, 5},
       "Evaluate_Reed_Salomon: number of missing drives is 3 but is must be 1 or 2"},
  };
  for (const auto& c : cases) {
    try {
      Evaluate_Reed_Salomon(c.values);
      ADD_FAILURE() << c.text;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
    // The coefficient builder refuses the same inputs.
    EXPECT_THROW(Reed_Salomon_Coefficients(c.values), Exception) << c.text;
  }
}

}  // namespace
}  // namespace quarvel
