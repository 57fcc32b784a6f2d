// The error handler: shows an error with its location tag and program stack, lets the user
// choose Ignore, Ignore All or Cancel, and remembers Ignore All per location tag.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/messages.h"
#include "foundation/user_interaction.h"

namespace quarvel {

// The dialog caption for an exception class name ("EInOutError" -> "I/O error"), looked up
// ignoring case; an unknown name comes back unchanged.
std::string Friendly_Class_Name(const std::string& class_name);

// The number after the last "XR#" in info; 0 when there is none or it does not convert.
int32_t Get_Error_Tag(const std::string& info);

// The custom buttons of the error dialog in the order shown: "&Ok", "&Ignore", "Ignore &All",
// "&Cancel", each only when its bit is in the set.
std::vector<TDialogButton> Error_Dialog_Buttons(TMsgDlgButtons buttons);

// The first eight stack lines, each ending in CR LF, and a "more" link for the rest.
std::string Error_Stack_Text(const std::vector<std::string>& stack_lines);

// The text the dialog's "copy" and "add" links put on the clipboard.
std::string Error_Report_Text(const std::string& caption, const std::string& title,
                              const std::string& text, const std::vector<std::string>& stack_lines);

// Shows the error dialog through the user-interaction seam; 2 when it could not be shown.
int Show_Error_Dialog(TMsgDlgButtons buttons, const std::string& caption, const std::string& title,
                      const std::vector<std::string>& stack_lines, const std::string& stack_text,
                      const std::string& text);

// Called inside an exception handler that may go on; returns 1, 2, 5 or 12. Never throws.
int Handle_Error(const std::exception& e, const std::string& info, TMsgDlgButtons buttons);

// The error Handle_Error reported last, when it was called inside the handler of that very
// exception; empty otherwise. The application's last-chance exception hook reads and clears it
// and stays silent only for that one exception object on its way up: an error the user has not
// seen (one that follows an error reported and ignored) is always shown.
std::exception_ptr Error_Already_Shown();
void Set_Error_Already_Shown(std::exception_ptr shown);

}  // namespace quarvel
