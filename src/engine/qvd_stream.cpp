/*
 * Encodes and decodes the tagged items of the data file. Texts are first made well-formed UTF-8,
 * then written in whichever of the single-byte, UTF-8 or UTF-16 forms takes fewest bytes, and the
 * reader turns any of the four text forms back into UTF-8. The writer gathers small items in its
 * buffer, flushing before anything larger goes straight to the file so that bytes keep their
 * order. The reader counts the bytes left in buffer and file together, and checks every read and
 * every stored length against that count before it reads or allocates.
 */
#include "engine/qvd_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "foundation/error_codes.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/full_path.h"
#include "foundation/utf8_text.h"

namespace quarvel {

namespace {

// Windows-1252 characters of the bytes 0x80..0x9F; the five bytes the code page leaves free
// stand for the control characters of the same number, as Windows converts them.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char32_t kReplacement = 0xFFFD;

// Little-endian: 0x01020304 is stored as 04 03 02 01.
void Put_LE32(uint8_t* p, uint32_t v) {
  for (int k = 0; k < 4; ++k) p[k] = static_cast<uint8_t>(v >> (8 * k));
}

}  // namespace

std::string Valid_Utf8(std::string_view Text) {
  std::string out;
  out.reserve(Text.size());
  for (size_t i = 0; i < Text.size();) {
    size_t length = 0;
    Decode_Utf8(Text, i, length);
    // Decode_Utf8 reported no valid sequence here: one byte becomes U+FFFD and decoding resumes at
    // the next byte, so the length can never get stuck at zero.
    if (length == 0) {
      Append_Utf8(out, kReplacement);
      ++i;
    } else {
      out.append(Text.substr(i, length));
      i += length;
    }
  }
  return out;
}

std::string Text_Item_Bytes(std::string_view Text) {
  const std::string u = Valid_Utf8(Text);
  size_t units = 0;
  bool ascii = true;
  for (size_t i = 0; i < u.size();) {
    size_t length = 0;
    const char32_t c = Decode_Utf8(u, i, length);
    // Characters above U+FFFF take a surrogate pair in UTF-16, so they count as two code units.
    units += c >= 0x10000 ? 2 : 1;
    ascii = ascii && c < 0x80;
    i += length;
  }
  std::string out;
  uint8_t size[4];
  // Compares UTF-8 bytes with UTF-16 bytes: "abc" is 3 < 6 and stays narrow, "aé" is 3 < 4 and
  // goes as UTF-8, "é" is 2 < 2 and a CJK character is 3 < 2, so both of those go as UTF-16.
  if (u.size() < 2 * units) {
    // Only pure ASCII may use the single-byte forms, because the reader decodes those as
    // Windows-1252 and ASCII is the same in both.
    if (ascii && u.size() <= 255) {
      out += static_cast<char>(vaString);
      out += static_cast<char>(u.size());
    } else {
      out += static_cast<char>(ascii ? vaLString : vaUTF8String);
      Put_LE32(size, static_cast<uint32_t>(u.size()));
      out.append(reinterpret_cast<const char*>(size), 4);
    }
    out += u;
    return out;
  }
  // Wider in UTF-8 than in UTF-16 (or empty): the code units themselves.
  out += static_cast<char>(vaWString);
  Put_LE32(size, static_cast<uint32_t>(units));
  out.append(reinterpret_cast<const char*>(size), 4);
  const auto put_unit = [&](char32_t unit) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  };
  for (size_t i = 0; i < u.size();) {
    size_t length = 0;
    const char32_t c = Decode_Utf8(u, i, length);
    i += length;
    if (c >= 0x10000) {
      // U+1F600: 0xF600 >> 10 gives the high unit 0xD83D, and 0xF600 & 0x3FF gives the low unit
      // 0xDE00.
      put_unit(0xD800 + ((c - 0x10000) >> 10));
      put_unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put_unit(c);
    }
  }
  return out;
}

// --- writer ---

TQvdWriter::TQvdWriter(const std::string& FileName, const TProtectedFiles& Protected)
    : fFile(FileName, Protected), fBuffer(new uint8_t[kBufferSize]) {}

TQvdWriter::~TQvdWriter() = default;

void TQvdWriter::Write_Integer(int32_t Value) {
  uint8_t bytes[5];
  size_t n;
  // The value 200 falls outside Int8, so it becomes vaInt16 followed by C8 00; the bytes are the
  // low ones of the two's-complement value.
  if (Value >= -128 && Value <= 127) {
    bytes[0] = vaInt8;
    n = 1;
  } else if (Value >= -32768 && Value <= 32767) {
    bytes[0] = vaInt16;
    n = 2;
  } else {
    bytes[0] = vaInt32;
    n = 4;
  }
  for (size_t k = 0; k < n; ++k)
    bytes[1 + k] = static_cast<uint8_t>(static_cast<uint32_t>(Value) >> (8 * k));
  Write_Bytes(bytes, 1 + n);
}

void TQvdWriter::Write_String(std::string_view Text) {
  const std::string item = Text_Item_Bytes(Text);
  Write_Bytes(item.data(), item.size());
}

void TQvdWriter::Write_Bytes(const void* Buffer, size_t Count) {
  const auto* data = static_cast<const uint8_t*>(Buffer);
  // The buffer is flushed before a write that does not fit, so these bytes land after everything
  // written earlier.
  if (Count > kBufferSize - fUsed) {
    Flush();
    // A block of cells is far larger than the buffer: it goes to the file directly.
    if (Count >= kBufferSize) {
      // The buffer is empty at this point, so writing directly keeps the order of the bytes.
      Write_Through(data, Count);
      return;
    }
  }
  std::memcpy(fBuffer.get() + fUsed, data, Count);
  fUsed += Count;
}

void TQvdWriter::Flush() {
  Write_Through(fBuffer.get(), fUsed);
  fUsed = 0;
}

void TQvdWriter::Write_Through(const uint8_t* Data, size_t Count) {
  fFile.Write(Data, Count);
}

void TQvdWriter::Close() {
  // The buffered bytes must reach the file before it closes, or they are lost.
  Flush();
  fFile.Close();
}

// --- reader ---

TQvdReader::TQvdReader(const std::string& FileName) : fBuffer(new uint8_t[kBufferSize]) {
  // Not blocking while the type is unknown: a pipe of that name would otherwise hang the open.
  fHandle = open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  // The first failing step decides the error reported; the later checks run only while error is
  // still 0.
  int error = fHandle < 0 ? errno : 0;
  struct stat st {};
  if (error == 0 && fstat(fHandle, &st) != 0) error = errno;
  // Only a regular file has a size to bound every count in it.
  if (error == 0 && !S_ISREG(st.st_mode)) error = S_ISDIR(st.st_mode) ? EISDIR : ENOTSUP;
  if (error != 0) {
    if (fHandle >= 0) close(fHandle);
    fHandle = -1;
    throw EFOpenError(
        Format("Cannot open file \"%s\". %s", {Full_Path(FileName), System_Error_Message(error)}));
  }
  // Once the file is known to be regular, blocking reads are restored so that read waits for its
  // data.
  fcntl(fHandle, F_SETFL, fcntl(fHandle, F_GETFL) & ~O_NONBLOCK);
  // Every later bound is taken from this size; a file that shrinks afterwards shows up as a short
  // read in Fill.
  fRemaining = st.st_size;
}

TQvdReader::~TQvdReader() {
  if (fHandle >= 0) close(fHandle);
}

void TQvdReader::Raise_Read_Error() {
  throw EReadError("Stream read error");
}

void TQvdReader::Raise_Invalid_Value() {
  throw EReadError("Invalid property value");
}

void TQvdReader::Fill() {
  fPosition = 0;
  fFilled = 0;
  // Called only when the buffer is used up, so all of fRemaining then lies in the file; it reads
  // no more than that, and at most one buffer.
  const size_t wanted = static_cast<size_t>(std::min<int64_t>(fRemaining, kBufferSize));
  while (fFilled < wanted) {
    const ssize_t n = read(fHandle, fBuffer.get() + fFilled, wanted - fFilled);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // shorter than when it was opened
    fFilled += static_cast<size_t>(n);
  }
  // A read that returns nothing while bytes should remain means the file ended early.
  if (fFilled == 0) Raise_Read_Error();
}

uint8_t TQvdReader::Read_Byte() {
  if (fRemaining <= 0) Raise_Read_Error();
  if (fPosition == fFilled) Fill();
  --fRemaining;
  return fBuffer[fPosition++];
}

void TQvdReader::Read_Bytes(void* Buffer, size_t Count) {
  // Checked up front, so a read that runs past the end copies nothing and throws.
  if (static_cast<uint64_t>(fRemaining) < Count) Raise_Read_Error();
  auto* out = static_cast<uint8_t*>(Buffer);
  for (;;) {
    const size_t n = std::min(Count, fFilled - fPosition);
    std::memcpy(out, fBuffer.get() + fPosition, n);
    fPosition += n;
    fRemaining -= static_cast<int64_t>(n);
    out += n;
    Count -= n;
    if (Count == 0) return;
    // After the first partial copy, a rest of at least one buffer is read straight into the
    // caller's memory, and the buffer stays empty for the next Fill.
    if (Count >= kBufferSize) break;
    Fill();
  }
  // A block record is far larger than the buffer: it bypasses it.
  while (Count > 0) {
    const ssize_t n = read(fHandle, out, Count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Raise_Read_Error();
    out += n;
    Count -= static_cast<size_t>(n);
    fRemaining -= n;
  }
}

TValueTag TQvdReader::Read_Tag() {
  return static_cast<TValueTag>(Read_Byte());
}

TValueTag TQvdReader::Next_Tag() {
  // Checked first: peeking must not refill the buffer from a file that is already exhausted.
  if (fRemaining <= 0) Raise_Read_Error();
  if (fPosition == fFilled) Fill();
  return static_cast<TValueTag>(fBuffer[fPosition]);
}

bool TQvdReader::End_Of_List() {
  if (Next_Tag() != vaNull) return false;
  Read_Byte();
  return true;
}

void TQvdReader::Read_List_Begin() {
  if (Read_Tag() != vaList) Raise_Invalid_Value();
}

void TQvdReader::Read_List_End() {
  if (Read_Tag() != vaNull) Raise_Invalid_Value();
}

bool TQvdReader::Read_Boolean() {
  switch (Read_Tag()) {
    case vaFalse:
      return false;
    case vaTrue:
      return true;
    default:
      Raise_Invalid_Value();
  }
}

int32_t TQvdReader::Read_Integer() {
  size_t n;
  switch (Read_Tag()) {
    case vaInt8:
      n = 1;
      break;
    case vaInt16:
      n = 2;
      break;
    case vaInt32:
      n = 4;
      break;
    default:
      Raise_Invalid_Value();
  }
  uint8_t bytes[4];
  Read_Bytes(bytes, n);
  uint32_t v = 0;
  // Bytes are little-endian; the shift then moves the item's top bit into the sign: for Int8 0xFF,
  // v << 24 is 0xFF000000, and shifting back by 24 gives -1.
  for (size_t k = 0; k < n; ++k) v |= uint32_t{bytes[k]} << (8 * k);
  // Sign-extend from the item's width.
  const unsigned shift = static_cast<unsigned>(32 - 8 * n);
  return static_cast<int32_t>(v << shift) >> shift;
}

size_t TQvdReader::Checked_Length(int32_t Length, size_t Unit) {
  if (Length < 0) Raise_Invalid_Value();
  // A count near 2^31 of UTF-16 units is about 4 GiB; it is compared with the remaining bytes
  // before any string of that size exists.
  const uint64_t bytes = static_cast<uint64_t>(Length) * Unit;
  if (bytes > static_cast<uint64_t>(fRemaining)) Raise_Read_Error();
  return static_cast<size_t>(bytes);
}

std::string TQvdReader::Read_String() {
  const TValueTag tag = Read_Tag();
  int32_t length;
  if (tag == vaString) {
    length = Read_Byte();
  } else if (tag == vaLString || tag == vaWString || tag == vaUTF8String) {
    uint8_t bytes[4];
    Read_Bytes(bytes, 4);
    // A stored length with the top bit set turns negative here, and Checked_Length rejects it.
    length = static_cast<int32_t>(uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 |
                                  uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24);
  } else {
    Raise_Invalid_Value();
  }
  const size_t size = Checked_Length(length, tag == vaWString ? 2 : 1);
  std::string raw(size, '\0');
  Read_Bytes(raw.data(), size);
  if (tag == vaUTF8String) return Valid_Utf8(raw);
  std::string out;
  out.reserve(size);
  if (tag == vaWString) {
    for (size_t i = 0; i < size; i += 2) {
      const char32_t unit = static_cast<uint8_t>(raw[i]) | static_cast<uint8_t>(raw[i + 1]) << 8;
      // A pair is taken only when a whole second unit follows; otherwise the high surrogate falls
      // through and is replaced.
      if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < size) {
        const char32_t low = static_cast<uint8_t>(raw[i + 2]) | static_cast<uint8_t>(raw[i + 3])
                                                                    << 8;
        if (low >= 0xDC00 && low <= 0xDFFF) {
          Append_Utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
          // Together with the loop step, this skips both units of the pair.
          i += 2;
          continue;
        }
      }
      // A surrogate without its partner is no character.
      Append_Utf8(out, unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
    }
    return out;
  }
  for (const char ch : raw) {
    const auto b = static_cast<uint8_t>(ch);
    // Outside 0x80..0x9F, Windows-1252 bytes equal their code points, so each byte maps to itself.
    Append_Utf8(out, b >= 0x80 && b <= 0x9F ? kCp1252High[b - 0x80] : char32_t{b});
  }
  return out;
}

}  // namespace quarvel
