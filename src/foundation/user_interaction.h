// The seam through which core code talks to the person at the screen: message boxes, the error
// dialog, the Escape key, letting queued window events run and the beep. The desktop program
// installs real dialogs, quarvel-cli a console version and the tests a scripted fake, once at
// start-up; until then a headless default answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quarvel {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// Button sets: one bit per button, shown in bit order.
using TMsgDlgButtons = uint32_t;
enum TMsgDlgBtn : uint32_t {
  mbYes = 1u << 0,
  mbNo = 1u << 1,
  mbOK = 1u << 2,
  mbCancel = 1u << 3,
  mbAbort = 1u << 4,
  mbRetry = 1u << 5,
  mbIgnore = 1u << 6,
  mbAll = 1u << 7,
  mbNoToAll = 1u << 8,
  mbYesToAll = 1u << 9,
  mbHelp = 1u << 10,
  mbClose = 1u << 11,
};

// Dialog results.
enum TModalResult : int {
  mrNone = 0,
  mrOk = 1,
  mrCancel = 2,
  mrAbort = 3,
  mrRetry = 4,
  mrIgnore = 5,
  mrYes = 6,
  mrNo = 7,
  mrClose = 8,
  mrAll = 12,
  mrNoToAll = 13,
  mrYesToAll = 14,
  mrHelp = -1,
};

// The result a button gives when pressed.
int Button_Result(TMsgDlgBtn button);
// The caption a button shows ("&Yes", "Cancel", ...).
const char* Button_Caption(TMsgDlgBtn button);

struct TMessageRequest {
  std::string Title;  // title line above the message; empty for none
  std::string Caption;
  std::string Msg;
  TMsgDlgType Kind = TMsgDlgType::mtInformation;
  TMsgDlgButtons Buttons = mbOK;
  std::string AllCaption;             // replaces "&All" for this one dialog when not empty
  TMsgDlgBtn DefaultButton = mbHelp;  // mbHelp: no button marked
  int HelpContext = 0;
};

struct TErrorDialogRequest {
  TMsgDlgButtons Buttons = 0;
  std::string Caption;  // friendly class name
  std::string Title;    // the caller's info text with its location tag
  std::vector<std::string> StackLines;
  std::string StackText;  // first lines of the stack and the "more" link
  std::string Text;       // message and detail
};

struct TFileDialogRequest {
  bool Save = false;  // a save dialog, else an open dialog
  std::string Title;
  std::string Folder;        // where the dialog starts
  std::string FileName;      // preset name
  std::string DefaultExt;    // without the dot; save dialogs only
  std::string Filter;        // "Description|pattern|Description|pattern"
  bool MustExist = false;    // the chosen file must exist (open dialogs)
  bool MultiSelect = false;  // several files may be chosen (open dialogs, File_Dialog_Multi)
};

class TUserInteraction {
 public:
  virtual ~TUserInteraction();

  // A message dialog; returns the result of the button pressed (Escape or closing gives 2).
  virtual int Message_Box(const TMessageRequest& request) = 0;
  // The error task dialog; returns 1, 2, 5 or 12.
  virtual int Error_Dialog(const TErrorDialogRequest& request) = 0;
  // Whether the Escape key is down while the program has the focus.
  virtual bool Escape_Down() = 0;
  // Lets queued window events run so a long loop keeps the window alive.
  virtual void Process_Messages() = 0;
  virtual void Beep() = 0;
  // A file dialog; true with the chosen path, false when the user cancelled.
  virtual bool File_Dialog(const TFileDialogRequest& request, std::string& chosen) = 0;
  // A file dialog that may answer several files (request.MultiSelect); true with at least one
  // path. Implementations that can only choose one file answer through File_Dialog.
  virtual bool File_Dialog_Multi(const TFileDialogRequest& request,
                                 std::vector<std::string>& chosen);
  // The wait window of long runs: shows Text with the progress bar at Progress (0..100; -1
  // hides the bar); Width -1 sizes the window to the text. Lets queued events run.
  virtual void Show_Wait(const std::string& Text, int Progress, int Width) = 0;
  virtual void Hide_Wait() = 0;
  // Disables (false) the main window for the length of a run that must not be re-entered.
  virtual void Enable_Main_Window(bool Enabled) = 0;
};

// The answer when nobody can click: the marked default, else the most careful choice the set
// offers (Cancel, No, OK).
int Default_Answer(const TMessageRequest& request);

// Used when nothing else is installed: dialogs go to stderr and take their default answer.
class THeadlessInteraction : public TUserInteraction {
 public:
  int Message_Box(const TMessageRequest& request) override;
  int Error_Dialog(const TErrorDialogRequest& request) override;
  bool Escape_Down() override { return false; }
  void Process_Messages() override {}
  void Beep() override {}
  bool File_Dialog(const TFileDialogRequest& request, std::string& chosen) override;
  void Show_Wait(const std::string&, int, int) override {}
  void Hide_Wait() override {}
  void Enable_Main_Window(bool) override {}
};

// The installed implementation (never null).
TUserInteraction& User_Interaction();
// Installs an implementation (not owned; it must outlive its use); nullptr restores the default.
void Set_User_Interaction(TUserInteraction* interaction);

}  // namespace quarvel
