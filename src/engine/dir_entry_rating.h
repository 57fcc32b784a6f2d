// How much a 32-byte record looks like a FAT directory entry. A directory sector is recognised
// by rating all sixteen records it holds, so every rule here errs on the side of "plausible"
// for real entries (deleted ones, long-name parts, odd but legal names) while text and random
// data fail at least one of them.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace quarvel {

inline constexpr int kDirEntrySize = 32;

// Offsets within a directory entry.
inline constexpr int kDeName = 0;
inline constexpr int kDeExt = 8;
inline constexpr int kDeAttr = 11;
inline constexpr int kDeReserved = 12;
inline constexpr int kDeClusterHigh = 20;
inline constexpr int kDeTime = 22;
inline constexpr int kDeDate = 24;
inline constexpr int kDeClusterLow = 26;
inline constexpr int kDeSize = 28;

inline constexpr uint8_t kDeletedMark = 0xE5;
inline constexpr uint8_t kAttrVolumeLabel = 0x08;
inline constexpr uint8_t kAttrDirectory = 0x10;
inline constexpr uint8_t kAttrLongName = 0x0F;

// A set of FAT widths (12, 16, 32) whose cluster-number rules an entry may satisfy.
class FatTypes {
 public:
  constexpr FatTypes() = default;
  constexpr FatTypes(std::initializer_list<int> widths) {
    for (int width : widths) fBits |= Bit(width);
  }
  constexpr bool Has(int width) const { return (fBits & Bit(width)) != 0; }
  constexpr bool operator==(const FatTypes&) const = default;

 private:
  static constexpr uint8_t Bit(int width) {
    return width == 12 ? 1 : width == 16 ? 2 : width == 32 ? 4 : Invalid_Width(width);
  }
  static uint8_t Invalid_Width(int width);

  uint8_t fBits = 0;
};

// 0 not a directory entry, 1 empty (or deleted and otherwise implausible), 2 plausible entry.
// Entry points to 32 bytes.
int Rate_Dir_Entry(const uint8_t* Entry, FatTypes Types);

// A part of a long file name (attribute 0x0F, sequence byte, thirteen UTF-16 characters).
bool Is_Lfn_Entry(const uint8_t* Entry);
// The "." entry that starts every subdirectory.
bool Is_Dot_Entry(const uint8_t* Entry);
// The ".." entry that follows it (also in the form a deleting tool leaves behind).
bool Is_DotDot_Entry(const uint8_t* Entry);

// The sub-ratings, each 0 (fails), 1 (empty) or 2 (plausible).
int Rate_Name(const uint8_t* Entry);
int Rate_Extension(const uint8_t* Entry);
int Rate_Attribute(const uint8_t* Entry);
int Rate_Date(const uint8_t* Entry);
int Rate_Size(const uint8_t* Entry);
int Rate_Cluster(const uint8_t* Entry, FatTypes Types);

// Characters that may not appear in a short name (F); every byte from 0x60 up is allowed.
bool Is_Forbidden_Name_Char(uint8_t c);
// Characters counted as plausible in an extension (P): all that are not forbidden.
inline bool Is_Plausible_Ext_Char(uint8_t c) {
  return !Is_Forbidden_Name_Char(c);
}

// The Windows-1252 character that DOS code page 437 character c becomes in an OEM-to-ANSI
// conversion.
uint8_t Oem_To_Ansi(uint8_t c);

}  // namespace quarvel
