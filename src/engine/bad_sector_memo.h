// The sectors a reader has already found unreadable, with their error codes. A failing read of
// a real disk can take seconds, and a viewer repaints the same rows on every hover: without a
// memory of what failed, each repaint would try the bad sectors again. Fixed size, so keeping
// it up allocates nothing; the oldest entry gives way when it is full.
#pragma once

#include <array>
#include <cstdint>

namespace quarvel {

class TBadSectorMemo {
 public:
  static constexpr int kCapacity = 256;

  // Whether Sector is known unreadable; its code in Code when it is.
  bool Find(int64_t Sector, uint16_t& Code) const;
  void Add(int64_t Sector, uint16_t Code);
  // Forgets everything, for another drive or a fresh attempt.
  void Clear();
  int Count() const { return fCount; }

 private:
  std::array<int64_t, kCapacity> fSectors{};
  std::array<uint16_t, kCapacity> fCodes{};
  int fCount = 0;
  int fNext = 0;
};

}  // namespace quarvel
