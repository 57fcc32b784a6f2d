// Binary data as text for XML: base64 (RFC 4648 alphabet, "=" padding, one line), plain or of
// the run-length code of chunked images (a 4-byte uncompressed length, then blocks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quarvel {

// "BASE64": the base64 text of the Size bytes; any other encoding name: the base64 text of
// their run-length code.
std::string Binary_To_Text(std::string_view Encoding, const void* Data, size_t Size);

// The bytes a text of Binary_To_Text stands for, written to Dest: for "BASE64" the decoded
// bytes, otherwise the run-length code expanded. Nothing is written when the text is malformed
// or its bytes do not fit DestSize. Returns the number of bytes written, -1 when nothing was.
int64_t Text_To_Binary(std::string_view Encoding, std::string_view Text, void* Dest,
                       size_t DestSize);

// How many bytes Text stands for, as far as can be seen without decoding it all: the exact
// length for "BASE64", the stored uncompressed length for the run-length code. -1 when the text
// is not base64, or when the stored length is more than its code could ever expand to, so that
// a reader can size its buffer by this without trusting a crafted length.
int64_t Binary_Text_Size(std::string_view Encoding, std::string_view Text);

}  // namespace quarvel
