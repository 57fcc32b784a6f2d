// Digests of sector contents: the table CRC-32 drives and signatures use, and MD5 as lowercase
// hexadecimal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quarvel {

// CRC-32 with the reflected polynomial $EDB88320, continued from Crc over Length bytes. Callers
// start from $FFFFFFFF; no final inversion is applied, so results chain across calls.
uint32_t Crc32_Update(uint32_t Crc, const uint8_t* Data, size_t Length);

// MD5 (RFC 1321) of the bytes as 32 lowercase hexadecimal digits.
std::string Md5_Hex(const uint8_t* Data, size_t Length);

}  // namespace quarvel
