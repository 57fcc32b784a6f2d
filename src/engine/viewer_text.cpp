/*
 * Turns sector bytes into the viewer's cell texts. Viewer_Sector_Bytes fetches a sector's bytes,
 * or nullptr with an error code. The other functions render those bytes, or "?" cells for nullptr,
 * into caller buffers.
 */
#include "engine/viewer_text.h"

#include <cstdio>

#include "drive/low_level_drive.h"
#include "engine/bad_sector_memo.h"

namespace quarvel {

namespace {

// Unicode of the Windows ANSI code page's 0x80..0x9F; 0 where the page has no character.
constexpr char16_t kAnsi80[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                  0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

const uint8_t* Viewer_Sector_Bytes(TLowLevelDrive& Drive, int64_t Sector, uint8_t* Spare,
                                   uint16_t& Code, TBadSectorMemo* Memo) {
  Code = 0;
  // A remembered failure returns its stored code without touching the drive.
  if (Memo != nullptr && Memo->Find(Sector, Code)) return nullptr;
  const uint8_t* bytes = Drive.Get_Read_Ptr_Quiet(Sector, Code);
  // Cached bytes count only with a zero code.
  if (bytes != nullptr && Code == 0) return bytes;
  // Out-of-range sectors are not retried on their own.
  if (Sector < 0 || Sector >= Drive.Total_Sectors()) return nullptr;
  uint16_t own = 0;
  if (Drive.Read(Sector, 1, Spare, own)) {
    Code = 0;
    return Spare;
  }
  // Keeps the cache's code when the single read reports none.
  if (own != 0) Code = own;
  if (Memo != nullptr) Memo->Add(Sector, Code);
  return nullptr;
}

char16_t Viewer_Char(uint8_t Byte) {
  if (Byte < 0x20 || Byte == 0x7F) return u'.';
  // Only 0x80..0x9F differ from Latin-1; e.g. 0x80 gives kAnsi80[0], the euro sign.
  if (Byte >= 0x80 && Byte < 0xA0) {
    const char16_t c = kAnsi80[Byte - 0x80];
    return c == 0 ? u'.' : c;
  }
  return static_cast<char16_t>(Byte);
}

int Viewer_Row_Label(int64_t Sector, int Offset, char* Out) {
  const int n = Offset == 0 ? std::snprintf(Out, 24, "%lld", static_cast<long long>(Sector))
                            : std::snprintf(Out, 24, ":%2.2X", static_cast<unsigned>(Offset));
  // A negative snprintf result (an encoding error) counts as nothing written.
  return n < 0 ? 0 : n;
}

void Viewer_Hex_Digits(const uint8_t* Bytes, int Count, char* Out) {
  for (int i = 0; i < Count; ++i) {
    // High nibble first: 0xA7 gives "A7".
    Out[2 * i] = Bytes == nullptr ? '?' : kHexDigits[Bytes[i] >> 4];
    Out[2 * i + 1] = Bytes == nullptr ? '?' : kHexDigits[Bytes[i] & 15];
  }
}

void Viewer_Chars(const uint8_t* Bytes, int Count, char16_t* Out) {
  for (int i = 0; i < Count; ++i) Out[i] = Bytes == nullptr ? u'?' : Viewer_Char(Bytes[i]);
}

}  // namespace quarvel
