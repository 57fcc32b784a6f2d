#include "engine/dir_entry_rating.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/little_endian.h"

namespace quarvel {

namespace {

// DOS code page 437, bytes 0x80..0xFF, as Windows-1252 bytes. Characters that exist in
// Windows-1252 (accented letters, currency signs, fractions, "«»", "±", "°", ...) keep their
// identity. For the others the table holds what Windows' own OEM-to-ANSI conversion produces
// through its best-fit mapping for code page 1252: Greek letters and mathematical signs
// become look-alike Latin letters and signs ("α" a, "Σ" S, "∞" 8, "≡" =), vertical box lines
// and blocks become the broken bar 0xA6, horizontal lines "-", corners and crossings "+",
// "▀" the macron 0xAF and "▄" "_". No character falls back to "?". Only the "+" results lie
// outside the plausible-extension set, so those are the bytes for which the conversion
// changes a rating.
constexpr std::array<uint8_t, 128> kOemToAnsi = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7,  // 80..87
    0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,  // 88..8F
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9,  // 90..97
    0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0x50, 0x83,  // 98..9F  "₧" -> P
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA,  // A0..A7
    0xBF, 0xAC, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,  // A8..AF  "⌐" -> "¬"
    0xA6, 0xA6, 0xA6, 0xA6, 0xA6, 0xA6, 0xA6, 0x2B,  // B0..B7  shades, box drawing
    0x2B, 0xA6, 0xA6, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B,  // B8..BF
    0x2B, 0x2D, 0x2D, 0x2B, 0x2D, 0x2B, 0xA6, 0xA6,  // C0..C7
    0x2B, 0x2B, 0x2D, 0x2D, 0xA6, 0x2D, 0x2B, 0x2D,  // C8..CF
    0x2D, 0x2D, 0x2D, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B,  // D0..D7
    0x2B, 0x2B, 0x2B, 0xA6, 0x5F, 0xA6, 0xA6, 0xAF,  // D8..DF  blocks
    0x61, 0xDF, 0x47, 0x70, 0x53, 0x73, 0xB5, 0x74,  // E0..E7  Greek
    0x46, 0x54, 0x4F, 0x64, 0x38, 0x66, 0x65, 0x6E,  // E8..EF
    0x3D, 0xB1, 0x3D, 0x3D, 0x28, 0x29, 0xF7, 0x98,  // F0..F7  mathematical signs
    0xB0, 0xB7, 0xB7, 0x76, 0x6E, 0xB2, 0xA6, 0xA0,  // F8..FF
};

bool Bytes_Equal(const uint8_t* p, const char* text, size_t len) {
  return std::memcmp(p, text, len) == 0;
}

bool All_Bytes(const uint8_t* p, size_t len, uint8_t value) {
  return std::all_of(p, p + len, [value](uint8_t c) { return c == value; });
}

// ".", ".." and the ".." a deleting tool leaves behind (0xE5 "*"), space padded.
bool Is_Dot_Name(const uint8_t* name) {
  return Bytes_Equal(name, ".       ", 8);
}
bool Is_DotDot_Name(const uint8_t* name) {
  return Bytes_Equal(name, "..      ", 8) || Bytes_Equal(name, "\xE5*      ", 8);
}

// Once a space pads a field, nothing but spaces may follow it.
bool Padding_Is_Clean(const uint8_t* field, size_t len) {
  const uint8_t* space = std::find(field, field + len, ' ');
  return std::all_of(space, field + len, [](uint8_t c) { return c == ' '; });
}

bool Is_Leap_Year(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int Days_In_Month(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && Is_Leap_Year(year) ? 29 : kDays[month - 1];
}

}  // namespace

uint8_t FatTypes::Invalid_Width(int width) {
  Assertion_Failure(Format("FAT width %d", {width}), "dir_entry_rating", __LINE__);
}

bool Is_Forbidden_Name_Char(uint8_t c) {
  switch (c) {
    case 0x22:  // "
    case 0x2A:  // *
    case 0x2B:  // +
    case 0x2E:  // .
    case 0x2F:  // /
    case 0x3A:  // :
    case 0x3C:  // <
    case 0x3E:  // >
    case 0x3F:  // ?
    case 0x5C:  // backslash
      return true;
    default:
      return c < 0x20;
  }
}

uint8_t Oem_To_Ansi(uint8_t c) {
  return c < 0x80 ? c : kOemToAnsi[c - 0x80];
}

int Rate_Name(const uint8_t* Entry) {
  const uint8_t* name = Entry + kDeName;
  if (All_Bytes(name, 8, 0)) return 1;
  if (Is_Dot_Name(name) || Is_DotDot_Name(name)) return 2;
  if (name[0] != 0 && Is_Forbidden_Name_Char(name[0])) return 0;
  // A volume label may contain spaces anywhere; a file name is only padded with them.
  if ((Entry[kDeAttr] & kAttrVolumeLabel) == 0 && !Padding_Is_Clean(name, 8)) return 0;
  if (std::any_of(name + 1, name + 8, Is_Forbidden_Name_Char)) return 0;
  return 2;
}

int Rate_Extension(const uint8_t* Entry) {
  const uint8_t* ext = Entry + kDeExt;
  if (All_Bytes(ext, 3, 0)) return 1;
  if (All_Bytes(ext, 3, ' ')) return 2;
  if (!Padding_Is_Clean(ext, 3)) return 0;
  if (std::any_of(ext, ext + 3, Is_Forbidden_Name_Char)) return 0;
  // Judge the extension as the user would see it in the ANSI world: box-drawing characters
  // of the OEM set, for example, turn into "+" there.
  uint8_t converted[3];
  const size_t len = static_cast<size_t>(std::find(ext, ext + 3, ' ') - ext);
  std::transform(ext, ext + len, converted, Oem_To_Ansi);
  const auto plausible = std::count_if(converted, converted + len, Is_Plausible_Ext_Char);
  return static_cast<size_t>(plausible) * 2 >= len ? 2 : 1;
}

int Rate_Attribute(const uint8_t* Entry) {
  const uint8_t both = kAttrDirectory | kAttrVolumeLabel;
  return (Entry[kDeAttr] & both) == both ? 0 : 2;
}

int Rate_Date(const uint8_t* Entry) {
  const uint16_t time = Le16(Entry + kDeTime);
  const uint16_t date = Le16(Entry + kDeDate);
  if (time == 0 && date == 0) return 2;
  const int year = 1980 + (date >> 9);
  const int month = (date >> 5) & 0x0F;
  const int day = date & 0x1F;
  const int hour = time >> 11;
  const int minute = (time >> 5) & 0x3F;
  const int second = 2 * (time & 0x1F);
  // The stamp must be a real moment: 30 February or 61 minutes are not.
  if (year > 2099 || month < 1 || month > 12 || day < 1) return 0;
  if (day > Days_In_Month(year, month)) return 0;
  if (hour > 23 || minute > 59 || second > 59) return 0;
  return 2;
}

int Rate_Size(const uint8_t* Entry) {
  // Directories and volume labels have no size, unless the entry is deleted and reused.
  const bool sized = Le32(Entry + kDeSize) != 0;
  const bool no_data = (Entry[kDeAttr] & (kAttrDirectory | kAttrVolumeLabel)) != 0;
  return sized && Entry[0] != kDeletedMark && no_data ? 0 : 2;
}

int Rate_Cluster(const uint8_t* Entry, FatTypes Types) {
  const uint32_t high = Le16(Entry + kDeClusterHigh);
  const uint32_t low = Le16(Entry + kDeClusterLow);
  // Cluster 1 does not exist on any FAT; 0 (empty file, root directory) does.
  if (Types.Has(32) && high <= 1024 && (high << 16 | low) != 1) return 2;
  if (Types.Has(12) && low != 1 && low < 0xFF0) return 2;
  if (Types.Has(16) && low != 1 && low < 0xFFF0) return 2;
  return 0;
}

bool Is_Lfn_Entry(const uint8_t* Entry) {
  const uint8_t seq = Entry[0];
  const uint8_t order = seq & ~0x40 & 0xFF;
  if (seq != kDeletedMark && (order < 1 || order > 20)) return false;
  if (Entry[kDeAttr] != kAttrLongName || Entry[kDeReserved] != 0) return false;
  if (Le16(Entry + kDeClusterLow) != 0) return false;
  // The thirteen name characters, in name order.
  static constexpr int kCharOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
  const bool last_part = (seq & 0x40) != 0;
  for (int offset : kCharOffsets) {
    const uint16_t c = Le16(Entry + offset);
    if (last_part && c == 0) return true;  // the name ends in this part
    if (c < 0x20) return false;
  }
  return true;
}

bool Is_Dot_Entry(const uint8_t* Entry) {
  return Is_Dot_Name(Entry + kDeName) && Bytes_Equal(Entry + kDeExt, "   ", 3) &&
         (Entry[kDeAttr] & kAttrDirectory) != 0;
}

bool Is_DotDot_Entry(const uint8_t* Entry) {
  return Is_DotDot_Name(Entry + kDeName) && Bytes_Equal(Entry + kDeExt, "   ", 3) &&
         (Entry[kDeAttr] & kAttrDirectory) != 0;
}

int Rate_Dir_Entry(const uint8_t* Entry, FatTypes Types) {
  const uint8_t* end = Entry + kDirEntrySize;
  if (std::all_of(Entry, end, [](uint8_t c) { return c >= 0x20 && c <= 0x7F; })) return 0;
  if (All_Bytes(Entry, kDirEntrySize, 0)) return 1;
  const int deleted = Entry[0] == kDeletedMark ? 1 : 0;

  // One value filling half the record is a fill pattern, not an entry. Zeros, spaces and
  // 0xFF are left out: real entries are full of them.
  uint8_t counts[256] = {};
  uint8_t highest = 0;
  for (const uint8_t* p = Entry; p != end; ++p) {
    if (*p == 0x00 || *p == 0x20 || *p == 0xFF) continue;
    highest = std::max(highest, ++counts[*p]);
  }
  if (highest >= 15) return deleted;

  if (Rate_Name(Entry) >= 2 && Rate_Extension(Entry) >= 2 && Rate_Attribute(Entry) >= 2 &&
      Rate_Date(Entry) >= 1 && Rate_Size(Entry) >= 2 && Rate_Cluster(Entry, Types) >= 2) {
    return 2;
  }
  if (Is_Lfn_Entry(Entry)) return 2;
  return deleted;
}

}  // namespace quarvel
