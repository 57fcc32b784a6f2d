// The tagged items of the map's data file (".qvd"): every value is one tag byte followed by its
// payload, little-endian. The writer creates a file anew and writes through a buffer; the reader
// treats the file as hostile and never allocates more than the bytes still in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/output_file.h"

namespace quarvel {

enum TValueTag : uint8_t {
  vaNull = 0x00,  // end of a list
  vaList = 0x01,  // start of a list
  vaInt8 = 0x02,
  vaInt16 = 0x03,
  vaInt32 = 0x04,
  vaString = 0x06,  // 1-byte length, single-byte characters
  vaFalse = 0x08,
  vaTrue = 0x09,
  vaLString = 0x0C,     // 4-byte length, single-byte characters
  vaWString = 0x12,     // 4-byte count, UTF-16LE code units
  vaUTF8String = 0x14,  // 4-byte length, UTF-8 bytes
};

// Text as well-formed UTF-8: every byte that does not belong to a valid sequence becomes U+FFFD.
// Texts go through this before they are written, so what is read back compares equal to it.
std::string Valid_Utf8(std::string_view Text);

// The bytes of a text item (tag, length or count, characters) for a text in UTF-8.
std::string Text_Item_Bytes(std::string_view Text);

class TQvdWriter {
 public:
  // Creates the file anew through the output guard (an existing regular file is emptied):
  // EFCreateError "Cannot create file "<full path>". <reason>" when that fails or the name is
  // a device, FIFO, folder or one of the Protected files.
  TQvdWriter(const std::string& FileName, const TProtectedFiles& Protected);
  // Closes without reporting; call Close to learn whether everything reached the file.
  ~TQvdWriter();
  TQvdWriter(const TQvdWriter&) = delete;
  TQvdWriter& operator=(const TQvdWriter&) = delete;

  void Write_Tag(TValueTag Tag) { Write_Byte(Tag); }
  void Write_List_Begin() { Write_Byte(vaList); }
  void Write_List_End() { Write_Byte(vaNull); }
  void Write_Boolean(bool Value) { Write_Byte(Value ? vaTrue : vaFalse); }
  // The smallest of the three integer forms that holds Value.
  void Write_Integer(int32_t Value);
  void Write_String(std::string_view Text);
  void Write_Bytes(const void* Buffer, size_t Count);
  // Writes out the buffer and closes the file; EWriteError "Stream write error" when the file
  // did not take everything.
  void Close();

 private:
  void Write_Byte(uint8_t b) {
    if (fUsed == kBufferSize) Flush();
    fBuffer[fUsed++] = b;
  }
  void Flush();
  void Write_Through(const uint8_t* Data, size_t Count);

  static constexpr size_t kBufferSize = 64 * 1024;
  TOutputFile fFile;
  std::unique_ptr<uint8_t[]> fBuffer;
  size_t fUsed = 0;
};

class TQvdReader {
 public:
  // Opens an existing regular file for reading: EFOpenError
  // "Cannot open file "<full path>". <system text>" when that fails.
  explicit TQvdReader(const std::string& FileName);
  ~TQvdReader();
  TQvdReader(const TQvdReader&) = delete;
  TQvdReader& operator=(const TQvdReader&) = delete;

  // Every read below that runs past the end of the file throws EReadError "Stream read error";
  // a tag other than the ones allowed throws EReadError "Invalid property value".
  TValueTag Read_Tag();
  // The next tag without consuming it.
  TValueTag Next_Tag();
  // True (and consumed) when the next item is the end of a list.
  bool End_Of_List();
  void Read_List_Begin();
  void Read_List_End();
  bool Read_Boolean();
  int32_t Read_Integer();
  // Any of the four text forms, returned as UTF-8; single-byte texts are Windows-1252.
  std::string Read_String();
  void Read_Bytes(void* Buffer, size_t Count);

  // Bytes of the file not yet read (from its size when it was opened).
  int64_t Remaining() const { return fRemaining; }

 private:
  uint8_t Read_Byte();
  void Fill();
  [[noreturn]] static void Raise_Read_Error();
  [[noreturn]] static void Raise_Invalid_Value();
  // A stored length or count: negative is invalid, more than the file still holds is a file
  // that ended early. Checked before anything is allocated for it.
  size_t Checked_Length(int32_t Length, size_t Unit);

  static constexpr size_t kBufferSize = 64 * 1024;
  int fHandle = -1;
  std::unique_ptr<uint8_t[]> fBuffer;
  size_t fPosition = 0;
  size_t fFilled = 0;
  int64_t fRemaining = 0;  // in the file and the buffer together
};

}  // namespace quarvel
