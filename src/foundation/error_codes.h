// Texts for operating-system and file error codes, and the errors that carry them.
#pragma once

#include <cstdint>
#include <string>

namespace quarvel {

// Error numbers of the operating system travel in a 16-bit error-code field as
// kSystemErrorBase + errno, apart from the program's own codes (the error-code table, the drive
// layer's $FExx and $FFxx codes), which share small numbers with them: EIO is 5 and so is
// "Access is denied", ENODEV is 19 and so is "The media is write protected".
inline constexpr uint16_t kSystemErrorBase = 0xE000;
inline constexpr int32_t kSystemErrorSpan = 0x1000;

// The field's value for a system error number; one outside 1..4095 gives 0xFFFF, the generic
// failure.
uint16_t System_Error_Code(int32_t Errno);
bool Is_System_Error_Code(uint16_t Code);
// The system error number a code carries; 0 for a program code.
int32_t Errno_Of(uint16_t Code);

// The system's text for an error number with " (errno N)" appended; "Unknown error (errno N)"
// when the system has none.
std::string System_Error_Text(int32_t Errno);

// A code as a message shows its number: the decimal number of a program code ("30"), the
// error number with the system's text for a system code ("5 (Input/output error)").
std::string Error_Number_Text(uint16_t Code);

// A system code (System_Error_Code) gets the system's text; a program code its text of the
// error-code table with " (code)" appended, and "" when the table has none.
std::string Error_Code_Text(uint16_t code);

// The operating system's own message for an error number, "" when it has none.
std::string System_Error_Message(int32_t code);

// Throws EInOutError with the system's message for code and ErrorCode = code.
[[noreturn]] void Raise_IO_Error_Code(int32_t code);
// Raise_IO_Error_Code with the last error number of the calling thread (-1 when there is none).
[[noreturn]] void Raise_Last_IO_Error();

}  // namespace quarvel
