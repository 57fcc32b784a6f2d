// Names of the MBR partition type bytes, and the English ordinals ("1st", "2nd") that partition
// descriptions count with.
#pragma once

#include <cstdint>
#include <string>

namespace quarvel {

// The name of an MBR type byte: "" for 0, "Reserved" for the reserved codes, "Unknown" for
// codes nobody claimed.
const std::string& Partition_Type_Name(uint8_t Type);

// The container types whose entries lead to a further table.
inline bool Is_Extended_Container(uint8_t Type) {
  return Type == 0x05 || Type == 0x0F || Type == 0x85;
}

// The protective entry of a disk that carries a GUID partition table.
inline constexpr uint8_t kGptProtectiveType = 0xEE;

// n followed by "st", "nd", "rd" or "th"; 11, 12 and 13 (and every number ending in them) take
// "th", as in English.
std::string English_Ordinal(int64_t n);

}  // namespace quarvel
