/*
 * Reads FAT boot sector fields at fixed byte offsets as little-endian values and combines them
 * into type tests. Fat_Type picks 12 or 16 from the label at byte 54, and falls back to the sector
 * count when the label is unknown. Each of the two boot sector tests needs the 0xAA55 signature,
 * the extended signature, 512-byte sectors and two FATs. Each then checks the sectors per cluster
 * against the range allowed for that type.
 */
#include "fs/fat_boot_sector.h"

#include "foundation/little_endian.h"

namespace quarvel {

namespace {

std::string Trimmed_Text(const uint8_t* P, int Offset) {
  // All 8 bytes are copied as they stand, zero bytes included; only trailing spaces go, so "FAT16
  // " becomes "FAT16".
  std::string text(reinterpret_cast<const char*>(P + Offset), 8);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

bool Power_Of_Two_In(int Value, int Low, int High) {
  // Value & (Value - 1) clears the lowest set bit, so it is 0 only for a power of two: 8 & 7 is 0,
  // while 6 & 5 is 4.
  return Value >= Low && Value <= High && (Value & (Value - 1)) == 0;
}

}  // namespace

uint16_t Boot_Signature(const uint8_t* P) {
  return Le16(P + 510);
}
uint16_t Fat_Bytes_Per_Sector(const uint8_t* P) {
  return Le16(P + 11);
}
uint8_t Fat_Sectors_Per_Cluster(const uint8_t* P) {
  return P[13];
}
uint16_t Fat_Reserved_Sectors(const uint8_t* P) {
  return Le16(P + 14);
}
uint8_t Fat_Number_Of_Fats(const uint8_t* P) {
  return P[16];
}
uint16_t Fat_Root_Entries(const uint8_t* P) {
  return Le16(P + 17);
}

uint32_t Fat_Total_Sectors(const uint8_t* P) {
  const uint16_t small = Le16(P + 19);
  // A 16-bit count of 0 means the size is in the 32-bit field at byte 32.
  return small != 0 ? small : Le32(P + 32);
}

uint16_t Fat_Sectors_Per_Fat16(const uint8_t* P) {
  return Le16(P + 22);
}
uint32_t Fat32_Sectors_Per_Fat(const uint8_t* P) {
  return Le32(P + 36);
}
uint32_t Fat32_Root_Cluster(const uint8_t* P) {
  return Le32(P + 44);
}
std::string Fat_Type_Text(const uint8_t* P) {
  return Trimmed_Text(P, 54);
}
std::string Fat32_Type_Text(const uint8_t* P) {
  return Trimmed_Text(P, 82);
}

int Fat_Type(const uint8_t* P) {
  std::string label = Fat_Type_Text(P);
  // Labels such as "FAT16xy" count as "FAT16".
  if (label.starts_with("FAT12") || label.starts_with("FAT16")) label.resize(5);
  const uint32_t total = Fat_Total_Sectors(P);
  const int spc = Fat_Sectors_Per_Cluster(P);
  if (label == "FAT12") return 12;
  if (label == "FAT16") {
    // Formatters label small volumes "FAT16" although their cluster count only fits FAT12.
    const bool small_clusters = spc == 1 || spc == 2 || spc == 4 || spc == 8;
    // spc is 1, 2, 4 or 8 before the division, so it is never 0. For example, 8000 sectors at 2
    // per cluster gives 4000 clusters, so 12.
    return small_clusters && total / static_cast<uint32_t>(spc) <= 4096 ? 12 : 16;
  }
  // With no known label, 20000 sectors gives 12 and 40000 gives 16.
  return total < 32640 ? 12 : 16;
}

bool Spc_Valid_For_Fat(int FatType, int SecsPerCluster) {
  switch (FatType) {
    case 12:
      return Power_Of_Two_In(SecsPerCluster, 1, 8);
    case 16:
      return Power_Of_Two_In(SecsPerCluster, 1, 128);
    case 32:
      // FAT32 needs at least 2 sectors per cluster.
      return Power_Of_Two_In(SecsPerCluster, 2, 128);
    default:
      return false;
  }
}

bool Is_Fat32_Boot_Sector(const uint8_t* P) {
  // FAT32 keeps the extended signature at byte 66, where FAT12/16 have it at byte 38.
  return Boot_Signature(P) == kBootSignature && P[66] == kExtendedBootSignature &&
         Fat_Bytes_Per_Sector(P) == 512 && Spc_Valid_For_Fat(32, Fat_Sectors_Per_Cluster(P)) &&
         Fat32_Type_Text(P).starts_with("FAT32") && Fat_Number_Of_Fats(P) == 2;
}

bool Is_Fat_Boot_Sector(const uint8_t* P, int T) {
  if (Boot_Signature(P) != kBootSignature || P[38] != kExtendedBootSignature ||
      Fat_Bytes_Per_Sector(P) != 512 || Fat_Number_Of_Fats(P) != 2)
    return false;
  const int type = Fat_Type(P);
  return type == T && Spc_Valid_For_Fat(type, Fat_Sectors_Per_Cluster(P));
}

}  // namespace quarvel
