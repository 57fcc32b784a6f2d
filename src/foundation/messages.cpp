/*
 * Turns a message kind, text and button set into a TMessageRequest and hands it to the
 * user-interaction object, returning the result of Message_Box. Message_Buttons separately lists
 * the buttons such a box would show, with captions and results. Both cut the All caption to 31
 * characters.
 */
#include "foundation/messages.h"

namespace quarvel {

namespace {
constexpr size_t kMaxAllCaption = 31;
}

std::vector<TDialogButton> Message_Buttons(TMsgDlgButtons buttons, const std::string& all_caption,
                                           TMsgDlgBtn default_button) {
  std::vector<TDialogButton> shown;
  // Buttons are taken in order of the twelve lowest flag bits, so the flag values fix the order in
  // which they are shown. Bits above these are ignored.
  for (uint32_t bit = 0; bit < 12; ++bit) {
    const auto button = static_cast<TMsgDlgBtn>(1u << bit);
    if (!(buttons & button)) continue;
    std::string caption = Button_Caption(button);
    // An empty all_caption keeps the usual caption from Button_Caption.
    if (button == mbAll && !all_caption.empty()) caption = all_caption.substr(0, kMaxAllCaption);
    shown.push_back({caption, Button_Result(button), button == default_button});
  }
  return shown;
}

std::string Message_Caption(TMsgDlgType kind) {
  switch (kind) {
    case TMsgDlgType::mtWarning:
      return "Warning";
    case TMsgDlgType::mtError:
      return "Error";
    case TMsgDlgType::mtInformation:
      return "Information";
    case TMsgDlgType::mtConfirmation:
      return "Confirm";
    // Custom boxes, and any value outside the listed kinds, fall through to the program title.
    case TMsgDlgType::mtCustom:
      break;
  }
  return kProgramTitle;
}

int Show_Message(const std::string& msg, TMsgDlgType kind, TMsgDlgButtons buttons,
                 const std::string& all_caption, TMsgDlgBtn default_button, int help_context) {
  TMessageRequest request;
  request.Caption = Message_Caption(kind);
  request.Msg = msg;
  request.Kind = kind;
  request.Buttons = buttons;
  request.AllCaption = all_caption.substr(0, kMaxAllCaption);
  request.DefaultButton = default_button;
  request.HelpContext = help_context;
  return User_Interaction().Message_Box(request);
}

int Show_Titled_Message(const std::string& title, const std::string& msg, TMsgDlgType kind,
                        int help_context, TMsgDlgButtons buttons) {
  TMessageRequest request;
  request.Title = title;
  request.Caption = Message_Caption(kind);
  request.Msg = msg;
  request.Kind = kind;
  request.Buttons = buttons;
  // When the set has neither OK nor Yes, Retry becomes the default even if Retry is not one of the
  // buttons.
  request.DefaultButton = (buttons & mbOK) ? mbOK : (buttons & mbYes) ? mbYes : mbRetry;
  request.HelpContext = help_context;
  return User_Interaction().Message_Box(request);
}

}  // namespace quarvel
