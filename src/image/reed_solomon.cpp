/*
 * Provides arithmetic over GF(2^8) and P+Q recovery. Log and antilog tables are built once and
 * back GF_Mul, GF_Div and GF_Pow2. Build_RS computes the Q syndrome from data values.
 * Evaluate_Reed_Salomon uses Find_Missing to classify the one or two missing positions, solves for
 * one of them, and where needed feeds that value back to get the other. Reed_Salomon_Coefficients
 * runs the same recovery on unit vectors to turn it into one coefficient per position, and
 * GF_Mul_Xor applies such a coefficient across a sector buffer.
 */
#include "image/reed_solomon.h"

#include <cstring>
#include <string>

#include "foundation/format.h"
#include "foundation/notify.h"

namespace quarvel {

namespace {

// The element starts at 1 and is doubled each step; when bit 8 is set it is reduced by 0x11D. For
// example, 2^7 = 0x80 doubles to 0x100, which XOR 0x11D gives 2^8 = 0x1D.
TGaloisTables Build_Tables() {
  TGaloisTables t{};
  unsigned element = 1;
  for (int i = 0; i < 256; ++i) {
    t.AntiLog[static_cast<size_t>(i)] = static_cast<uint8_t>(element);
    // At i = 255 the element has come back to 1; skipping the write keeps Log[1] at 0 instead of
    // 255.
    if (i < 255) t.Log[element] = static_cast<uint8_t>(i);
    element <<= 1;
    if (element & 0x100) element ^= 0x11D;
  }
  t.Log[1] = 0;
  return t;
}

// The full product table: 64 KiB, built once; a row per multiplier keeps sector loops to one
// lookup per byte.
using TProductTable = std::array<std::array<uint8_t, 256>, 256>;

// A function-local static, so the 64 KiB table is built on the first call only.
const TProductTable& Products() {
  static const TProductTable table = [] {
    TProductTable p{};
    for (int a = 0; a < 256; ++a)
      for (int b = 0; b < 256; ++b)
        p[static_cast<size_t>(a)][static_cast<size_t>(b)] =
            GF_Mul(static_cast<uint8_t>(a), static_cast<uint8_t>(b));
    return p;
  }();
  return table;
}

// Position of the wanted value and the missing positions; raises the marker errors.
struct TMissing {
  int Target = -1;
  std::vector<int> Positions;
};

// Any negative value counts as missing. The first kRsWanted becomes the target; when no kRsWanted
// appears, the first missing position is the target. For example, {5, -1, -2, 7, 9} gives
// Positions {1, 2} and Target 2.
TMissing Find_Missing(const std::vector<int>& values) {
  const int n = static_cast<int>(values.size());
  if (n < 4) Raise_Notify_Fmt("Evaluate_Reed_Salomon: only %d drives, minimum is 4", {n});
  TMissing m;
  for (int i = 0; i < n; ++i) {
    if (values[static_cast<size_t>(i)] >= 0) continue;
    m.Positions.push_back(i);
    if (values[static_cast<size_t>(i)] == kRsWanted && m.Target < 0) m.Target = i;
  }
  if (m.Positions.empty())
    Raise_Notify("Evaluate_Reed_Salomon: no drive missing, nothing to calculate");
  if (m.Positions.size() > 2)
    Raise_Notify_Fmt("Evaluate_Reed_Salomon: number of missing drives is %d but is must be 1 or 2",
                     {static_cast<int>(m.Positions.size())});
  if (m.Target < 0) m.Target = m.Positions.front();
  return m;
}

uint8_t Byte(int v) {
  return static_cast<uint8_t>(v);
}

// One missing value at position miss (all others present).
uint8_t Solve_One(std::vector<int>& v, int miss) {
  const int n = static_cast<int>(v.size());
  const int q = n - 1;
  if (miss == q) return Build_RS(std::vector<int>(v.begin(), v.end() - 2));
  uint8_t x = 0;
  for (int i = 0; i < q; ++i)
    if (i != miss) x ^= Byte(v[static_cast<size_t>(i)]);
  return x;
}

}  // namespace

const TGaloisTables& Galois_Tables() {
  static const TGaloisTables tables = Build_Tables();
  return tables;
}

// Zero has no logarithm, so it is handled first. For other values the logs add modulo 255: 2 ×
// 0x80 gives log 1 + 7 = 8, which is 0x1D.
uint8_t GF_Mul(uint8_t a, uint8_t b) {
  if (a == 0 || b == 0) return 0;
  const auto& t = Galois_Tables();
  return t.AntiLog[(t.Log[a] + t.Log[b]) % 255];
}

uint8_t GF_Div(uint8_t a, uint8_t b) {
  if (a == 0) return 0;
  const auto& t = Galois_Tables();
  // The log difference is wrapped into 1..255. A difference of 0 (a equal to b) maps to 255, and
  // AntiLog[255] = 1, the same value as 2^0.
  int d = (static_cast<int>(t.Log[a]) - t.Log[b]) % 255;
  if (d < 0) d += 255;
  if (d == 0) d = 255;
  return t.AntiLog[static_cast<size_t>(d)];
}

uint8_t GF_Pow2(int i) {
  // Any i, negative ones included, is folded into 0..254: i = -1 gives 2^254.
  return Galois_Tables().AntiLog[static_cast<size_t>(((i % 255) + 255) % 255)];
}

uint8_t Build_RS(const std::vector<int>& values) {
  uint8_t q = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i] < 0 || values[i] > 255) {
      std::string list;
      for (size_t k = 0; k < values.size(); ++k) list += (k ? "," : "") + std::to_string(values[k]);
      Raise_Notify("ERROR in Build_RS([" + list + "]), invalid value");
    }
    // Position i of the data gets weight 2^i, so the Q syndrome changes with the order of the data
    // as well as with its values.
    q ^= GF_Mul(GF_Pow2(static_cast<int>(i)), Byte(values[i]));
  }
  return q;
}

// Positions come from Find_Missing in ascending order, so a < b. The code first solves a, then
// returns it when a is the target, or stores it and solves b as a single missing value.
uint8_t Evaluate_Reed_Salomon(std::vector<int> values) {
  const TMissing m = Find_Missing(values);
  const int n = static_cast<int>(values.size());
  const int p = n - 2;
  const int q = n - 1;
  if (m.Positions.size() == 1) return Solve_One(values, m.Target);
  const int a = m.Positions[0];
  const int b = m.Positions[1];
  int first = a;
  uint8_t value = 0;
  // Both parities missing: P is solved first, and a wanted Q then follows from the data in the
  // final Solve_One.
  if (a == p && b == q) {
    value = Solve_One(values, p);  // P from the data alone: Q is not needed
  } else if (b == p || b == q) {
    // One data member and one parity.
    if (b == q) {
      value = Solve_One(values, a);
    } else {
      // With data a and P missing, Q XOR 2^i·D[i] over the other data members leaves 2^a·D[a], so
      // dividing by 2^a gives D[a].
      uint8_t s = Byte(values[static_cast<size_t>(q)]);
      for (int i = 0; i < p; ++i)
        if (i != a) s ^= GF_Mul(GF_Pow2(i), Byte(values[static_cast<size_t>(i)]));
      value = GF_Div(s, GF_Pow2(a));
    }
  } else {
    // Two data members x < y.
    uint8_t pxy = Byte(values[static_cast<size_t>(p)]);
    uint8_t qxy = Byte(values[static_cast<size_t>(q)]);
    for (int i = 0; i < p; ++i) {
      if (i == a || i == b) continue;
      pxy ^= Byte(values[static_cast<size_t>(i)]);
      qxy ^= GF_Mul(GF_Pow2(i), Byte(values[static_cast<size_t>(i)]));
    }
    value = GF_Div(qxy ^ GF_Mul(GF_Pow2(b), pxy), GF_Pow2(a) ^ GF_Pow2(b));
  }
  if (first == m.Target) return value;
  values[static_cast<size_t>(first)] = value;
  // With a filled in, b is the only missing value: data b follows from P, and a P or Q at b is
  // rebuilt from the data.
  return Solve_One(values, b);
}

std::vector<uint8_t> Reed_Salomon_Coefficients(const std::vector<int>& markers) {
  // Every recovery step is linear over the field, so the wanted value's coefficient for
  // position i is the result with a 1 at i and zeros at the other present positions.
  Find_Missing(markers);
  std::vector<uint8_t> c(markers.size(), 0);
  for (size_t i = 0; i < markers.size(); ++i) {
    if (markers[i] < 0) continue;
    // Each unit vector keeps the markers in place, holds a 1 at position i and 0 at every other
    // present position.
    std::vector<int> unit(markers.size(), 0);
    for (size_t k = 0; k < markers.size(); ++k)
      if (markers[k] < 0) unit[k] = markers[k];
    unit[i] = 1;
    c[i] = Evaluate_Reed_Salomon(unit);
  }
  return c;
}

// A coefficient of 0 leaves Dst unchanged, and 1 is a plain XOR; only other coefficients need the
// product row.
void GF_Mul_Xor(uint8_t* Dst, const uint8_t* Src, int Len, uint8_t c) {
  if (c == 0) return;
  if (c == 1) {
    for (int i = 0; i < Len; ++i) Dst[i] ^= Src[i];
    return;
  }
  const auto& row = Products()[c];
  for (int i = 0; i < Len; ++i) Dst[i] ^= row[Src[i]];
}

}  // namespace quarvel
