// The FAT boot sector: readers of the fields a volume description needs and the tests that
// tell a FAT12, FAT16 or FAT32 boot sector from anything else. Every function reads a whole
// 512-byte sector at P and nothing beyond it; the sector's content is not trusted.
#pragma once

#include <cstdint>
#include <string>

namespace quarvel {

inline constexpr uint16_t kBootSignature = 0xAA55;
inline constexpr uint8_t kExtendedBootSignature = 0x29;

uint16_t Boot_Signature(const uint8_t* P);
uint16_t Fat_Bytes_Per_Sector(const uint8_t* P);
uint8_t Fat_Sectors_Per_Cluster(const uint8_t* P);
uint16_t Fat_Reserved_Sectors(const uint8_t* P);
uint8_t Fat_Number_Of_Fats(const uint8_t* P);
uint16_t Fat_Root_Entries(const uint8_t* P);
// The 16-bit total, or the 32-bit one when the 16-bit field is 0.
uint32_t Fat_Total_Sectors(const uint8_t* P);
// The FAT12/16 field; FAT32 leaves it 0 and uses Fat32_Sectors_Per_Fat.
uint16_t Fat_Sectors_Per_Fat16(const uint8_t* P);
uint32_t Fat32_Sectors_Per_Fat(const uint8_t* P);
uint32_t Fat32_Root_Cluster(const uint8_t* P);
// The 8-byte type labels ("FAT16   ", "FAT32   ") without trailing spaces.
std::string Fat_Type_Text(const uint8_t* P);
std::string Fat32_Type_Text(const uint8_t* P);

// 12 or 16 for a FAT12/16 boot sector. The label decides, except that a "FAT16" label on a
// volume too small for FAT16 clusters is not believed; without a known label the size decides.
int Fat_Type(const uint8_t* P);
// Sectors per cluster a FAT of that width (12, 16, 32) may have.
bool Spc_Valid_For_Fat(int FatType, int SecsPerCluster);

bool Is_Fat32_Boot_Sector(const uint8_t* P);
// A FAT12/16 boot sector whose FAT type is T (12 or 16).
bool Is_Fat_Boot_Sector(const uint8_t* P, int T);

}  // namespace quarvel
