// One 512-byte sector of a chunked image's index tree: its level (0 for a leaf, whose entries
// describe chunks) and 63 entries of 40-bit address, flags and stored length.
#pragma once

#include <cstdint>
#include <string>

namespace quarvel {

struct TIndexItem {
  static constexpr uint8_t kCompressed = 1;
  static constexpr uint8_t kSparse = 2;
  static constexpr uint64_t kSparseAddress = 0xFFFFFFFFFF;
  static constexpr uint64_t kAddressMask = 0xFFFFFFFFFF;

  uint64_t Address = 0;  // 40 bits; 0 = nothing stored
  uint8_t Flags = 0;
  uint16_t Length = 0;
};

class TIndexSector {
 public:
  static constexpr int32_t kSize = 512;
  static constexpr int32_t kItems = 63;

  // An empty sector of that level.
  void Init(uint8_t ALevel);
  // A star when changed, then " Level " and the level.
  std::string Info() const;
  uint8_t Get_Level() const { return Level; }
  bool Is_Dirty() const { return Dirty; }
  void Set_Dirty(bool ADirty) { Dirty = ADirty; }
  // Entry i, 0 <= i <= 62 (ENotifyException "Invalid index in Get_Item: %d" otherwise).
  TIndexItem Get_Item(int32_t i) const;
  // Sets entry i and marks the sector changed ("Invalid index in Set_Item: %d").
  void Set_Item(int32_t i, const TIndexItem& item);

  // From and to the 512 bytes of the file; the changed flag is never taken from a file and
  // always written as 0.
  void Decode(const uint8_t* Sector);
  void Encode(uint8_t* Sector) const;

 private:
  uint8_t Level = 0;
  bool Dirty = false;
  TIndexItem Arr[kItems];
};

}  // namespace quarvel
