// The content of a filler range ("NULL:" or "NULL(tag):" in a virtual image): zeros, one byte
// value, pseudo-random bytes, or a per-sector pattern naming the sector. The tag is checked
// once, when the image opens.
#pragma once

#include <cstdint>
#include <string>

namespace quarvel {

class TScheduleFiller {
 public:
  // Raises a clear error for a digit tag of 256 or more and a pattern text longer than 24
  // characters (it would run into the sector number).
  explicit TScheduleFiller(const std::string& Tag);

  // Cnt sectors starting at virtual sector LBA.
  void Fill(int64_t LBA, int32_t Cnt, uint8_t* Buf);

  const std::string& Tag() const { return fTag; }

 private:
  enum TKind { fkZeros, fkByte, fkRandom, fkPattern };
  void Pattern_Sector(int64_t LBA, uint8_t* Sector);

  std::string fTag;
  TKind fKind = fkZeros;
  uint8_t fByte = 0;
  int64_t fBound = 0;
  bool fReseed = false;  // RANDSEED: the generator restarts at 0 before the first fill
  std::string fText;     // pattern text without its trailing digits
  int64_t fDigits = 0;   // trailing digits of a pattern tag; random bound of bytes 64..511
  bool fSeedOnFirst = false;
  bool SeedSet = false;
};

}  // namespace quarvel
