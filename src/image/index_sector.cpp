/*
 * Converts one index sector between its 512 file bytes and the in-memory form. Byte 0 holds the
 * level, and entries start at byte 8, each taking 8 bytes. Set_Item marks the sector changed,
 * while Decode and Init clear that mark, so the tree only writes back sectors changed since they
 * were read or initialised.
 */
#include "image/index_sector.h"

#include <cstring>

#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/little_endian.h"

namespace quarvel {

namespace {

// 8 + 63 × 8 = 512, so the entries fill the sector to its last byte, and Encode writes bytes 1 to
// 7 as zero.
constexpr int kItemsAt = 8;
constexpr int kItemSize = 8;

}  // namespace

void TIndexSector::Init(uint8_t ALevel) {
  Level = ALevel;
  Dirty = false;
  // Every entry goes back to address 0, which means nothing is stored there.
  for (TIndexItem& item : Arr) item = {};
}

std::string TIndexSector::Info() const {
  return std::string(Dirty ? "*" : "") + " Level " + std::to_string(Level);
}

TIndexItem TIndexSector::Get_Item(int32_t i) const {
  if (i < 0 || i >= kItems) throw ENotifyException(Format("Invalid index in Get_Item: %d", {i}));
  return Arr[i];
}

void TIndexSector::Set_Item(int32_t i, const TIndexItem& item) {
  if (i < 0 || i >= kItems) throw ENotifyException(Format("Invalid index in Set_Item: %d", {i}));
  Arr[i] = item;
  Dirty = true;
}

void TIndexSector::Decode(const uint8_t* Sector) {
  Level = Sector[0];
  Dirty = false;
  for (int32_t i = 0; i < kItems; ++i) {
    const uint8_t* p = Sector + kItemsAt + i * kItemSize;
    // Bytes 00 10 00 00 02 give 0x1000 from the little-endian low four bytes plus 2 << 32, so the
    // address is 0x200001000.
    Arr[i].Address = Le32(p) | static_cast<uint64_t>(p[4]) << 32;
    Arr[i].Flags = p[5];
    Arr[i].Length = Le16(p + 6);
  }
}

void TIndexSector::Encode(uint8_t* Sector) const {
  std::memset(Sector, 0, kSize);
  Sector[0] = Level;
  for (int32_t i = 0; i < kItems; ++i) {
    uint8_t* p = Sector + kItemsAt + i * kItemSize;
    // Only the low 40 bits of the address are stored; bits above them are lost.
    Put_Le32(p, static_cast<uint32_t>(Arr[i].Address));
    p[4] = static_cast<uint8_t>(Arr[i].Address >> 32);
    p[5] = Arr[i].Flags;
    Put_Le16(p + 6, Arr[i].Length);
  }
}

}  // namespace quarvel
