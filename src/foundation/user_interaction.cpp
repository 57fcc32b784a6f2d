/*
 * The installed TUserInteraction sits in a file-local pointer; User_Interaction answers with it or
 * a static headless fallback. The button table maps each single button bit to its modal result and
 * caption, shared by Button_Result, Button_Caption and Default_Answer; the headless methods print
 * requests to stderr and answer without waiting.
 */
#include "foundation/user_interaction.h"

#include <iostream>

namespace quarvel {

namespace {

TUserInteraction* installed = nullptr;

// Results and captions in bit order of the button set.
struct ButtonFacts {
  int result;
  const char* caption;
};
// Entries must stay in the bit order of TMsgDlgBtn, because Bit_Index's result indexes this table
// directly.
constexpr ButtonFacts kButtons[] = {
    {mrYes, "&Yes"},
    {mrNo, "&No"},
    {mrOk, "OK"},
    {mrCancel, "Cancel"},
    {mrAbort, "&Abort"},
    {mrRetry, "&Retry"},
    {mrIgnore, "&Ignore"},
    {mrAll, "&All"},
    {mrNoToAll, "N&o to All"},
    {mrYesToAll, "Yes to &All"},
    {mrHelp, "&Help"},
    {mrClose, "&Close"},
};

int Bit_Index(TMsgDlgBtn button) {
  for (int i = 0; i < 12; ++i)
    if (button == (1u << i)) return i;
  return -1;
}

}  // namespace

int Button_Result(TMsgDlgBtn button) {
  const int i = Bit_Index(button);
  return i < 0 ? mrNone : kButtons[i].result;
}

const char* Button_Caption(TMsgDlgBtn button) {
  const int i = Bit_Index(button);
  return i < 0 ? "" : kButtons[i].caption;
}

TUserInteraction::~TUserInteraction() = default;

int Default_Answer(const TMessageRequest& request) {
  // mbHelp means no default, and a default outside the set is ignored. Example: Yes|No with no
  // default answers mrNo; a set with none of Cancel, No or OK still answers mrCancel.
  if (request.DefaultButton != mbHelp && (request.Buttons & request.DefaultButton))
    return Button_Result(request.DefaultButton);
  if (request.Buttons & mbCancel) return mrCancel;
  if (request.Buttons & mbNo) return mrNo;
  if (request.Buttons & mbOK) return mrOk;
  return mrCancel;
}

int THeadlessInteraction::Message_Box(const TMessageRequest& request) {
  std::cerr << (request.Caption.empty() ? "Message" : request.Caption) << ": ";
  if (!request.Title.empty()) std::cerr << request.Title << "\n";
  std::cerr << request.Msg << "\n";
  return Default_Answer(request);
}

int THeadlessInteraction::Error_Dialog(const TErrorDialogRequest& request) {
  std::cerr << request.Caption << ": " << request.Title << "\n" << request.Text << "\n";
  return mrCancel;
}

bool TUserInteraction::File_Dialog_Multi(const TFileDialogRequest& request,
                                         std::vector<std::string>& chosen) {
  std::string one;
  if (!File_Dialog(request, one)) return false;
  // Replaces whatever chosen held with the one path.
  chosen = {one};
  return true;
}

bool THeadlessInteraction::File_Dialog(const TFileDialogRequest& request, std::string&) {
  std::cerr << request.Title << ": no one to choose a file; cancelled\n";
  return false;
}

TUserInteraction& User_Interaction() {
  static THeadlessInteraction headless;
  return installed ? *installed : headless;
}

void Set_User_Interaction(TUserInteraction* interaction) {
  installed = interaction;
}

}  // namespace quarvel
