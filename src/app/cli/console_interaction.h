// How quarvel-cli answers the questions core code asks: messages go to stderr as one line each,
// questions take their default, or their most careful answer, since nobody is there to click
// (with --yes, Yes where a question offers it, else OK), and a further line says which answer
// was taken. Ctrl-C stands for the Escape key: the next "Do you want to cancel?" is answered
// Yes. Progress of long runs goes to stderr.
#pragma once

#include <string>

#include "foundation/user_interaction.h"

namespace quarvel::cli {

class TConsoleInteraction : public THeadlessInteraction {
 public:
  TConsoleInteraction();
  ~TConsoleInteraction() override;

  int Message_Box(const TMessageRequest& request) override;
  int Error_Dialog(const TErrorDialogRequest& request) override;
  bool File_Dialog(const TFileDialogRequest& request, std::string& chosen) override;
  bool Escape_Down() override;
  void Show_Wait(const std::string& Text, int Progress, int Width) override;
  void Hide_Wait() override;

  // Answer Yes to every question that offers it, OK to one that offers OK but no Yes (the
  // --yes option).
  void Set_Answer_Yes(bool Yes) { fAnswerYes = Yes; }
  // Whether Ctrl-C ended a run.
  bool Interrupted() const { return fInterrupted; }

 private:
  bool fAnswerYes = false;
  bool fCancelAsked = false;
  bool fInterrupted = false;
  bool fProgressShown = false;
  std::string fLastProgress;
  int fLastPercent = -2;
};

}  // namespace quarvel::cli
