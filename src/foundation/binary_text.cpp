/*
 * Converts binary data to and from one-line base64 text with OpenSSL's EVP block functions,
 * optionally wrapping the data in the run-length code. Decoding always starts in Base64_Decode,
 * which lets only canonical text reach OpenSSL. The run-length path then reads the 4-byte stored
 * length at the head of the code with Le32, and uses it to size the buffer or check that the
 * output fits. Malformed or oversized text yields -1, while data too large to encode throws
 * ERangeError.
 */
#include "foundation/binary_text.h"

#include <openssl/evp.h>

#include <climits>
#include <cstring>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/little_endian.h"
#include "foundation/run_length_code.h"

namespace quarvel {

namespace {

bool Is_Plain(std::string_view Encoding) {
  return Encoding == "BASE64";
}

std::string Base64_Encode(const uint8_t* Data, size_t Size) {
  // EVP_EncodeBlock takes an int length and emits 4 characters per 3 bytes, so this limit keeps
  // the text length within int.
  if (Size > static_cast<size_t>(INT_MAX / 4 * 3))
    throw ERangeError("Binary_To_Text: too much data for one text");
  // 4 characters per started group of 3 bytes. For example, 5 bytes give 4 × 2 = 8 characters
  // ending in one "=".
  std::string text(4 * ((Size + 2) / 3), '\0');
  // One line, no breaks: EVP_EncodeBlock writes the text and a terminating zero.
  std::vector<unsigned char> out(text.size() + 1);
  // n is the text length without the terminating zero.
  const int n = EVP_EncodeBlock(out.data(), Data, static_cast<int>(Size));
  text.assign(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(n));
  return text;
}

// The bytes of base64 text (line breaks and blanks around it are ignored), or false when it is
// not base64.
bool Base64_Decode(std::string_view Text, std::vector<uint8_t>& Out) {
  while (!Text.empty() && std::strchr(" \t\r\n", Text.front())) Text.remove_prefix(1);
  while (!Text.empty() && std::strchr(" \t\r\n", Text.back())) Text.remove_suffix(1);
  Out.clear();
  // Text that is empty after trimming stands for zero bytes, which is a valid result.
  if (Text.empty()) return true;
  if (Text.size() % 4 != 0 || Text.size() > static_cast<size_t>(INT_MAX)) return false;
  size_t padding = 0;
  while (padding < 2 && Text[Text.size() - 1 - padding] == '=') ++padding;
  Out.resize(Text.size() / 4 * 3);
  // EVP_DecodeBlock refuses characters outside the alphabet but accepts "=" anywhere in the
  // last group and blanks inside; checked here so only canonical text passes.
  for (size_t i = 0; i < Text.size() - padding; ++i) {
    const char c = Text[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
          c == '/'))
      return false;
  }
  const int n = EVP_DecodeBlock(Out.data(), reinterpret_cast<const unsigned char*>(Text.data()),
                                static_cast<int>(Text.size()));
  // EVP_DecodeBlock counts 3 bytes per group, padding included, so n must equal the full size. The
  // padding is then removed: 8 characters ending in one "=" give n = 6, trimmed to 5 bytes.
  if (n < 0 || static_cast<size_t>(n) != Out.size()) return false;
  Out.resize(Out.size() - padding);
  return true;
}

}  // namespace

std::string Binary_To_Text(std::string_view Encoding, const void* Data, size_t Size) {
  const auto* bytes = static_cast<const uint8_t*>(Data);
  if (Is_Plain(Encoding)) return Base64_Encode(bytes, Size);
  if (Size > static_cast<size_t>(INT32_MAX / 2))
    throw ERangeError("Binary_To_Text: too much data for one text");
  const auto count = static_cast<int32_t>(Size);
  // The buffer is sized by Run_Length_Bound, and only the returned length of code is
  // base64-encoded.
  std::vector<uint8_t> code(static_cast<size_t>(Run_Length_Bound(count)));
  const int32_t length = Run_Length_Encode(bytes, count, code.data());
  return Base64_Encode(code.data(), static_cast<size_t>(length));
}

int64_t Binary_Text_Size(std::string_view Encoding, std::string_view Text) {
  std::vector<uint8_t> bytes;
  if (!Base64_Decode(Text, bytes)) return -1;
  if (Is_Plain(Encoding)) return static_cast<int64_t>(bytes.size());
  // A valid code holds at least its 4-byte stored length.
  if (bytes.size() < 4 || bytes.size() > static_cast<size_t>(INT32_MAX)) return -1;
  const int64_t stored = Le32(bytes.data());
  if (stored > Run_Length_Max_Decoded(static_cast<int32_t>(bytes.size()))) return -1;
  return stored;
}

int64_t Text_To_Binary(std::string_view Encoding, std::string_view Text, void* Dest,
                       size_t DestSize) {
  std::vector<uint8_t> bytes;
  if (!Base64_Decode(Text, bytes)) return -1;
  if (Is_Plain(Encoding)) {
    // When the bytes do not fit, nothing is written.
    if (bytes.size() > DestSize) return -1;
    if (!bytes.empty()) std::memcpy(Dest, bytes.data(), bytes.size());
    return static_cast<int64_t>(bytes.size());
  }
  if (bytes.size() < 4 || bytes.size() > static_cast<size_t>(INT32_MAX)) return -1;
  const uint32_t stored = Le32(bytes.data());
  if (stored > DestSize || stored > Run_Length_Max_Decoded(static_cast<int32_t>(bytes.size())))
    return -1;
  // Expanded aside first: a code found malformed half-way leaves Dest untouched.
  std::vector<uint8_t> expanded(stored);
  const int32_t n = Run_Length_Decode(bytes.data(), static_cast<int32_t>(bytes.size()),
                                      expanded.data(), static_cast<int32_t>(stored));
  if (n < 0) return -1;
  if (n > 0) std::memcpy(Dest, expanded.data(), static_cast<size_t>(n));
  return n;
}

}  // namespace quarvel
