/*
 * Computes CRC-32 with a lookup table built at compile time, and MD5 through OpenSSL's EVP
 * interface as lowercase hex.
 */
#include "drive/sector_digest.h"

#include <openssl/evp.h>

#include <array>
#include <memory>

#include "foundation/exceptions.h"

namespace quarvel {

namespace {

constexpr std::array<uint32_t, 256> Make_Crc_Table() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    // Each entry is its byte run through eight shift-and-xor steps of the reflected polynomial.
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = Make_Crc_Table();

struct EvpMdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

}  // namespace

uint32_t Crc32_Update(uint32_t Crc, const uint8_t* Data, size_t Length) {
  // One lookup per byte: the low byte of the running value xor the data byte selects the entry,
  // xored with the value shifted right by 8.
  for (size_t i = 0; i < Length; ++i) Crc = kCrcTable[(Crc ^ Data[i]) & 0xFF] ^ (Crc >> 8);
  return Crc;
}

std::string Md5_Hex(const uint8_t* Data, size_t Length) {
  std::unique_ptr<EVP_MD_CTX, EvpMdCtxFree> ctx(EVP_MD_CTX_new());
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int digest_length = 0;
  // A failed allocation or any failing EVP step throws; the deleter frees the context either way.
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), Data, Length) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), digest.data(), &digest_length) != 1)
    throw Exception("MD5 digest not available");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(digest_length * 2);
  for (unsigned int i = 0; i < digest_length; ++i) {
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 15];
  }
  return text;
}

}  // namespace quarvel
