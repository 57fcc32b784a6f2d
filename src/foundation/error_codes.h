// Texts for operating-system and file error codes, and the errors that carry them.
#pragma once

#include <cstdint>
#include <string>

namespace quarvel {

// The program's text for a code, else the system's; " (code)" is appended to a non-empty text.
// A code nobody has a text for gives "".
std::string Error_Code_Text(uint16_t code);

// The operating system's own message for an error number, "" when it has none.
std::string System_Error_Message(int32_t code);

// Throws EInOutError with the system's message for code and ErrorCode = code.
[[noreturn]] void Raise_IO_Error_Code(int32_t code);
// Raise_IO_Error_Code with the last error number of the calling thread (-1 when there is none).
[[noreturn]] void Raise_Last_IO_Error();

}  // namespace quarvel
