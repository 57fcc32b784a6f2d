// Plain message boxes: errors, warnings and questions, shown through the user-interaction seam.
#pragma once

#include <string>
#include <vector>

#include "foundation/user_interaction.h"

namespace quarvel {

// The program's title, used as the caption of custom message boxes.
inline constexpr const char* kProgramTitle = "Quarvel";

struct TDialogButton {
  std::string Caption;
  int Result;
  bool Default;
};

// The buttons of a message box in the order shown, with their captions and results; the All
// button takes the first 31 characters of all_caption when that is not empty.
std::vector<TDialogButton> Message_Buttons(TMsgDlgButtons buttons, const std::string& all_caption,
                                           TMsgDlgBtn default_button);

// The window caption of a message box of this kind.
std::string Message_Caption(TMsgDlgType kind);

int Show_Message(const std::string& msg, TMsgDlgType kind, TMsgDlgButtons buttons,
                 const std::string& all_caption = "", TMsgDlgBtn default_button = mbHelp,
                 int help_context = 0);

// The same dialog with a title line above the message; the default button is OK, else Yes,
// else Retry.
int Show_Titled_Message(const std::string& title, const std::string& msg, TMsgDlgType kind,
                        int help_context, TMsgDlgButtons buttons);

}  // namespace quarvel
