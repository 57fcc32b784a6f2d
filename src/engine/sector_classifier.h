// The structure class of one 512-byte sector, behind the "Data type" view: FAT directory
// sectors, boot sectors and partition tables, NTFS MFT and index records, and the first
// sectors of files of known types. Every function reads only the 512 bytes it is given and
// allocates nothing, so it can run for every sector of a drive.
#pragma once

#include <cstdint>

#include "engine/data_type_classes.h"

namespace quarvel {

inline constexpr int kClassifiedSectorSize = 512;

// Sector points to 512 bytes. Returns 0, 2, 3, 5, 6, 7 or 8 (DataTypeClass).
uint8_t Classify_Sector(const uint8_t* Sector);

// The sector as sixteen directory entries: 0 not a directory sector, 1 sixteen entry-like
// records that do not begin with a plausible entry, 2 directory sector, 3 directory sector
// that begins with "." and "..".
int Analyze_Dir_Sector(const uint8_t* Sector);

// The first sector of an NTFS MFT record ("FILE") or index record ("INDX"), judged by the
// header's sizes and offsets. The update sequence is not checked, so a record whose sector
// ends were not fixed up still counts.
bool Is_Mft_Record(const uint8_t* Sector);
bool Is_Index_Record(const uint8_t* Sector);

// True when the sector begins with a known file signature; a DOS "MZ" signature counts only
// with a plausible executable header behind it.
bool Has_File_Signature(const uint8_t* Sector);
bool Is_Plausible_Mz_Header(const uint8_t* Sector);

}  // namespace quarvel
