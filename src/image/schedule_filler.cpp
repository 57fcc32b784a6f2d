/*
 * Turns a filler tag, checked once, into a kind and its settings, and fills sector buffers from
 * it. The constructor tests the tag in a fixed order: empty gives zeros, all digits give one byte
 * value, a RANDSEED or RANDOM prefix gives random bytes, and anything else is a pattern text with
 * optional trailing digits. Fill always zeroes the buffer first and then writes the chosen
 * content. Random kinds share the global generator and reseed it at most once per filler.
 */
#include "image/schedule_filler.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "drive/drive_types.h"
#include "foundation/notify.h"
#include "foundation/random.h"

namespace quarvel {

namespace {

bool All_Digits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// A run of decimal digits as a number, saturating far above any bound used here.
int64_t Digits_Value(const std::string& s) {
  int64_t v = 0;
  for (char c : s) {
    v = v * 10 + (c - '0');
    // Stops at 1000000 so that a long digit run cannot overflow; the limits checked later (255)
    // still reject the result.
    if (v > 1000000) return 1000000;
  }
  return v;
}

}  // namespace

TScheduleFiller::TScheduleFiller(const std::string& Tag) : fTag(Tag) {
  if (fTag.empty()) return;
  if (All_Digits(fTag)) {
    const int64_t v = Digits_Value(fTag);
    // A tag of "256" or more raises, while "0" to "255" give that byte.
    if (v > 255) Raise_Notify("Filler NULL(" + fTag + "): a byte value must be below 256");
    fKind = fkByte;
    fByte = static_cast<uint8_t>(v);
    return;
  }
  if (fTag.starts_with("RANDSEED")) {
    fReseed = true;
    // For example, "RANDSEED40" becomes "RANDOM40" with a reseed pending, so Tag() returns the
    // rewritten form.
    fTag = "RANDOM" + fTag.substr(8);
  }
  if (fTag.starts_with("RANDOM")) {
    const std::string rest = fTag.substr(6);
    if (!rest.empty() && !All_Digits(rest))
      Raise_Notify("Filler NULL(" + Tag + "): '" + rest + "' is not a bound of random bytes");
    fKind = fkRandom;
    // "RANDOM" alone gives a bound of 255, and "RANDOM999" is clamped to 255.
    fBound = rest.empty() ? 255 : std::min<int64_t>(Digits_Value(rest), 255);
    return;
  }
  fKind = fkPattern;
  size_t cut = fTag.size();
  while (cut > 0 && std::isdigit(static_cast<unsigned char>(fTag[cut - 1]))) --cut;
  fText = fTag.substr(0, cut);
  if (fText.size() > 24)
    Raise_Notify("Filler NULL(" + Tag + "): the text '" + fText + "' is longer than 24 characters");
  fSeedOnFirst = cut < fTag.size();
  fDigits = fSeedOnFirst ? Digits_Value(fTag.substr(cut)) : 0;
}

void TScheduleFiller::Fill(int64_t LBA, int32_t Cnt, uint8_t* Buf) {
  const size_t len = static_cast<size_t>(Cnt) * kDriveSectorSize;
  // The buffer is zeroed first, so pattern bytes that no rule writes read as 0.
  std::memset(Buf, 0, len);
  switch (fKind) {
    case fkZeros:
      return;
    case fkByte:
      std::memset(Buf, fByte, len);
      return;
    case fkRandom:
      if (fReseed) {
        // The reseed happens only once; later fills continue the same sequence.
        Set_Random_Seed(0);
        fReseed = false;
      }
      for (size_t i = 0; i < len; ++i) Buf[i] = static_cast<uint8_t>(Random_Between(0, fBound));
      return;
    case fkPattern:
      // A pattern tag with trailing digits seeds the generator at its first fill, even when those
      // digits are 0.
      if (fSeedOnFirst && !SeedSet) {
        Set_Random_Seed(0);
        SeedSet = true;
      }
      for (int32_t s = 0; s < Cnt; ++s)
        Pattern_Sector(LBA + s, Buf + static_cast<size_t>(s) * kDriveSectorSize);
      return;
  }
}

void TScheduleFiller::Pattern_Sector(int64_t LBA, uint8_t* Sector) {
  for (int i = 0; i < 8; ++i)
    Sector[i] = static_cast<uint8_t>(static_cast<uint64_t>(LBA) >> (8 * i));
  std::memcpy(Sector + 8, fText.data(), fText.size());
  char text[32];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(LBA));
  std::memcpy(Sector + 32, text, 16);
  const int n = std::snprintf(text, sizeof text, "%lld", static_cast<long long>(LBA));
  std::memcpy(Sector + 64 - n, text, static_cast<size_t>(n));
  if (fDigits > 0)
    for (size_t i = 64; i < kDriveSectorSize; ++i)
      Sector[i] = static_cast<uint8_t>(Random_Between(0, std::min<int64_t>(fDigits, 255)));
}

}  // namespace quarvel
