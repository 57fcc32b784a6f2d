/*
 * Maps error codes to texts in two ranges: system error numbers offset into a reserved 16-bit
 * band, and the program's own small codes looked up in a fixed table. The code-field helpers
 * convert between errno and the band. The text helpers ask the C library for the system message.
 * The raise helpers throw EInOutError carrying the raw errno rather than the banded code.
 */
#include "foundation/error_codes.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "foundation/exceptions.h"

namespace quarvel {

namespace {

struct CodeText {
  uint16_t code;
  const char* text;
};

// Linear lookup keyed by program code; order does not matter, and a code absent here yields an
// empty text from Error_Code_Text.
constexpr CodeText kCodeTexts[] = {
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "Access is denied"},
    {6, "File handle is invalid"},
    {12, "The access code is invalid"},
    {13, "The data is invalid"},
    {14, "Out of memory"},
    {15, "Drive not found"},
    {16, "Directory cannot be removed"},
    {19, "The media is write protected"},
    {21, "Device is not ready"},
    {23, "CRC error"},
    {25, "Seek error"},
    {26, "No DOS disk"},
    {27, "Sector not found"},
    {29, "Device write error"},
    {30, "Device read error"},
    {32, "File in use"},
    {33, "File area locked"},
    {34, "Wrong diskette"},
    {36, "Too many files opened for sharing"},
    {38, "EOF reached"},
    {39, "Disk full"},
    {80, "File exists"},
    {82, "Cannot create directory or file"},
    {83, "Fail on INT 24"},
    {100, "Disk read error"},
    {101, "Disk write error or full"},
    {102, "File not assigned"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Invalid numeric format"},
};

}  // namespace

std::string System_Error_Message(int32_t code) {
  char buf[256];
  // The GNU strerror_r returns its text, which may or may not live in buf.
  const char* text = strerror_r(code, buf, sizeof buf);
  if (text == nullptr) return {};
  // glibc invents "Unknown error N" for numbers it does not know: that is no text.
  if (std::string_view(text).starts_with("Unknown error")) return {};
  return text;
}

uint16_t System_Error_Code(int32_t Errno) {
  // Zero, negatives and numbers from 4096 up do not fit the band; errno 5 becomes 0xE005.
  if (Errno <= 0 || Errno >= kSystemErrorSpan) return 0xFFFF;
  return static_cast<uint16_t>(kSystemErrorBase + Errno);
}

bool Is_System_Error_Code(uint16_t Code) {
  // Strict bounds: the base 0xE000 itself is not a system code, and System_Error_Code never
  // produces it.
  return Code > kSystemErrorBase && Code < kSystemErrorBase + kSystemErrorSpan;
}

int32_t Errno_Of(uint16_t Code) {
  return Is_System_Error_Code(Code) ? Code - kSystemErrorBase : 0;
}

std::string System_Error_Text(int32_t Errno) {
  std::string text = System_Error_Message(Errno);
  if (text.empty()) text = "Unknown error";
  return text + " (errno " + std::to_string(Errno) + ")";
}

std::string Error_Number_Text(uint16_t Code) {
  if (!Is_System_Error_Code(Code)) return std::to_string(Code);
  const std::string text = System_Error_Message(Errno_Of(Code));
  return std::to_string(Errno_Of(Code)) + " (" + (text.empty() ? "Unknown error" : text) + ")";
}

std::string Error_Code_Text(uint16_t code) {
  if (Is_System_Error_Code(code)) return System_Error_Text(Errno_Of(code));
  for (const auto& entry : kCodeTexts)
    if (entry.code == code) return std::string(entry.text) + " (" + std::to_string(code) + ")";
  return {};
}

void Raise_IO_Error_Code(int32_t code) {
  throw EInOutError(System_Error_Message(code), code);
}

void Raise_Last_IO_Error() {
  const int code = errno;
  // An errno of 0 is reported as -1, so the thrown ErrorCode is never zero.
  Raise_IO_Error_Code(code == 0 ? -1 : code);
}

}  // namespace quarvel
