#include "foundation/run_length_code.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "foundation/little_endian.h"

namespace quarvel {

namespace {

// Runs shorter than these stay literal: in the escape form a run costs three bytes, in the
// position form two data bytes and a two-byte position.
constexpr int32_t kEscapeRunMin = 4;
constexpr int32_t kPositionRunMin = 5;
constexpr int32_t kTotalField = 4;
constexpr int32_t kBlockField = 2;

int32_t Run_At(const uint8_t* In, int32_t i, int32_t Count) {
  int32_t r = 1;
  while (i + r < Count && In[i + r] == In[i]) ++r;
  return r;
}

// The count field of a run of r bytes: one byte, or 0 and a 16-bit count.
int32_t Put_Count(uint8_t* Out, int32_t r) {
  const int32_t c = r - 1;
  if (c <= 255) {
    Out[0] = static_cast<uint8_t>(c);
    return 1;
  }
  Out[0] = 0;
  Put_Le16(Out + 1, static_cast<uint16_t>(c));
  return 3;
}

// One block's data, from its 16-bit head on, for Count <= kRunLengthBlockInput input bytes.
// Out has room for Count + Count / 2 + 8 bytes. Returns the data's length.
int32_t Encode_Block(const uint8_t* In, int32_t Count, uint8_t* Out) {
  bool seen[256] = {};
  for (int32_t i = 0; i < Count; ++i) seen[In[i]] = true;
  const auto missing = std::find(std::begin(seen), std::end(seen), false);
  const bool escape_form = missing != std::end(seen);
  const auto escape = static_cast<uint8_t>(missing - std::begin(seen));
  const int32_t run_min = escape_form ? kEscapeRunMin : kPositionRunMin;
  // Runs only shrink the data, so the positions of the position form can be gathered behind
  // the room the data may take.
  uint8_t* positions = Out + kBlockField + Count;
  int32_t runs = 0;
  int32_t o = 2;
  for (int32_t i = 0; i < Count;) {
    const int32_t r = std::min(Run_At(In, i, Count), 65536);
    if (r >= run_min) {
      if (escape_form) Out[o++] = escape;
      Out[o++] = In[i];
      if (!escape_form) Put_Le16(positions + 2 * runs++, static_cast<uint16_t>(o));
      o += Put_Count(Out + o, r);
    } else {
      std::memset(Out + o, In[i], static_cast<size_t>(r));
      o += r;
    }
    i += r;
  }
  if (escape_form) {
    Put_Le16(Out, escape);
    return o;
  }
  Put_Le16(Out, static_cast<uint16_t>(o));
  // The list holds the last run first.
  std::memmove(Out + o, positions, static_cast<size_t>(2 * runs));
  for (int32_t a = 0, b = runs - 1; a < b; ++a, --b) {
    std::swap(Out[o + 2 * a], Out[o + 2 * b]);
    std::swap(Out[o + 2 * a + 1], Out[o + 2 * b + 1]);
  }
  return o + 2 * runs;
}

// Appends C+1 copies of V at Out[done]; false when they do not fit.
bool Put_Run(uint8_t* Out, int32_t& done, int32_t Capacity, uint8_t V, int32_t C) {
  if (C + 1 > Capacity - done) return false;
  std::memset(Out + done, V, static_cast<size_t>(C + 1));
  done += C + 1;
  return true;
}

bool Put_Literal(uint8_t* Out, int32_t& done, int32_t Capacity, uint8_t V) {
  if (done >= Capacity) return false;
  Out[done++] = V;
  return true;
}

// Decodes one block's data of B bytes; false when malformed.
bool Decode_Block(const uint8_t* D, int32_t B, uint8_t* Out, int32_t& done, int32_t Capacity) {
  if (B < 2) return false;
  const uint16_t H = Le16(D);
  if (H < 256) {
    const auto E = static_cast<uint8_t>(H);
    for (int32_t p = 2; p < B;) {
      if (D[p] != E) {
        if (!Put_Literal(Out, done, Capacity, D[p++])) return false;
        continue;
      }
      if (p + 2 >= B) return false;
      const uint8_t V = D[p + 1];
      int32_t C = D[p + 2];
      p += 3;
      if (C == 0) {
        if (p + 1 >= B) return false;
        C = Le16(D + p);
        p += 2;
      }
      if (!Put_Run(Out, done, Capacity, V, C)) return false;
    }
    return true;
  }
  if (H > B || (B - H) % 2 != 0) return false;
  // Positions from the end of the list backwards are the runs in ascending order.
  int32_t next = B - 2;
  for (int32_t p = 2; p < H;) {
    const int32_t q = next >= H ? Le16(D + next) : -1;
    if (q != p + 1) {
      // A run position that was passed over lies inside data already used: malformed.
      if (q != -1 && q <= p) return false;
      if (!Put_Literal(Out, done, Capacity, D[p++])) return false;
      continue;
    }
    if (q >= H) return false;
    next -= 2;
    const uint8_t V = D[p];
    int32_t C = D[q];
    p = q + 1;
    if (C == 0) {
      if (p + 1 >= H) return false;
      C = Le16(D + p);
      p += 2;
    }
    if (!Put_Run(Out, done, Capacity, V, C)) return false;
  }
  return next < H;  // every listed run was used
}

}  // namespace

int32_t Run_Length_Bound(int32_t Count) {
  const int32_t n = std::max(Count, 255);
  return kTotalField + n + n / 2 + (n / kRunLengthBlockInput + 1) * (kBlockField + 8);
}

int64_t Run_Length_Max_Decoded(int32_t Length) {
  return Length < kTotalField ? 0 : (static_cast<int64_t>(Length) / 5 + 1) * 65536;
}

int32_t Run_Length_Encode(const uint8_t* In, int32_t Count, uint8_t* Out) {
  Put_Le32(Out, static_cast<uint32_t>(Count));
  int32_t o = kTotalField;
  for (int32_t i = 0; i < Count; i += kRunLengthBlockInput) {
    const int32_t n = std::min(kRunLengthBlockInput, Count - i);
    const int32_t B = Encode_Block(In + i, n, Out + o + kBlockField);
    Put_Le16(Out + o, static_cast<uint16_t>(B));
    o += kBlockField + B;
  }
  return o;
}

int32_t Run_Length_Decode(const uint8_t* In, int32_t Length, uint8_t* Out, int32_t Capacity) {
  if (Length < kTotalField) return -1;
  const auto total = static_cast<int32_t>(Le32(In));
  int32_t done = 0;
  for (int32_t o = kTotalField; o < Length;) {
    if (Length - o < kBlockField) return -1;
    const int32_t B = Le16(In + o);
    o += kBlockField;
    if (B > Length - o) return -1;
    if (!Decode_Block(In + o, B, Out, done, Capacity)) return -1;
    o += B;
  }
  return done == total ? done : -1;
}

}  // namespace quarvel
