// The texts of the sector viewer's cells, written into fixed buffers so that painting a row
// allocates nothing. The window and quarvel-cli dump share them, so a script sees what the
// viewer shows.
#pragma once

#include <cstdint>

namespace quarvel {

class TBadSectorMemo;
class TLowLevelDrive;

// The 512 bytes of Sector through the drive's sector cache, valid until the next cache
// operation on the drive (or the next call with the same Spare); nullptr when the sector
// cannot be read, with the drive's error code in Code. The cache reads a block of sectors in
// one transfer, so one bad sector fails its neighbours too: those are read once more on their
// own, into Spare (512 bytes). The bytes a failed transfer left behind are never returned.
// The drive's I/O error policy is never consulted: the viewer paints and follows the mouse, and
// a question opened from there would stall both; the "??" cells tell of the failure instead.
// With a Memo, a sector found unreadable is remembered there and not read again.
const uint8_t* Viewer_Sector_Bytes(TLowLevelDrive& Drive, int64_t Sector, uint8_t* Spare,
                                   uint16_t& Code, TBadSectorMemo* Memo = nullptr);

// The character a byte is shown as: "." below 0x20, otherwise the character of that code in
// the Windows ANSI code page (0x80 the euro sign). The few codes that page leaves undefined,
// and DEL, are terminal controls once printed, so they show as "." too.
char16_t Viewer_Char(uint8_t Byte);

// Text of the first (offset) column of a data row: the sector number in decimal on a sector's
// first row (Offset 0), otherwise ":" and the offset in two upper-case hexadecimal digits.
// Out takes at least 24 characters; the length written is returned (no terminator counted).
int Viewer_Row_Label(int64_t Sector, int Offset, char* Out);

// Count bytes as two upper-case hexadecimal digits each, without separators: 2 * Count
// characters into Out. A null Bytes (an unreadable sector) gives "??" per byte.
void Viewer_Hex_Digits(const uint8_t* Bytes, int Count, char* Out);

// Count bytes as characters by Viewer_Char into Out; "?" per byte for a null Bytes.
void Viewer_Chars(const uint8_t* Bytes, int Count, char16_t* Out);

}  // namespace quarvel
