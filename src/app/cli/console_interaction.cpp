#include "app/cli/console_interaction.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>

namespace quarvel::cli {

namespace {

std::atomic<bool> interrupt_pending{false};

extern "C" void On_Interrupt(int) {
  interrupt_pending = true;
}

// Line breaks inside a message would split it over several lines of a log.
std::string One_Line(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  return text;
}

void Say(const std::string& text) {
  std::fprintf(stderr, "quarvel-cli: %s\n", One_Line(text).c_str());
}

// The caption, without its accelerator mark, of the button in Buttons that gives Answer.
std::string Answer_Caption(TMsgDlgButtons Buttons, int Answer) {
  for (uint32_t bit = 1; bit <= mbClose; bit <<= 1) {
    if (!(Buttons & bit) || Button_Result(static_cast<TMsgDlgBtn>(bit)) != Answer) continue;
    std::string caption = Button_Caption(static_cast<TMsgDlgBtn>(bit));
    std::erase(caption, '&');
    return caption;
  }
  // Closing a dialog without a button is its Cancel.
  return Answer == mrCancel ? "Cancel" : std::to_string(Answer);
}

// A question (more than one button) says which answer the program went on with.
void Say_Answer(TMsgDlgButtons Buttons, int Answer, bool Accepted) {
  if ((Buttons & (Buttons - 1)) == 0) return;
  Say("answer taken: " + Answer_Caption(Buttons, Answer) + (Accepted ? " (--yes)" : " (default)"));
}

}  // namespace

TConsoleInteraction::TConsoleInteraction() {
  struct sigaction action {};
  action.sa_handler = On_Interrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

TConsoleInteraction::~TConsoleInteraction() {
  Hide_Wait();
  std::signal(SIGINT, SIG_DFL);
}

bool TConsoleInteraction::Escape_Down() {
  // One Ctrl-C is one press and release of the key. Asked before every sector of a run: the
  // plain load keeps the locked exchange off that path while no Ctrl-C came.
  if (!interrupt_pending.load(std::memory_order_relaxed) || !interrupt_pending.exchange(false))
    return false;
  fCancelAsked = true;
  return true;
}

int TConsoleInteraction::Message_Box(const TMessageRequest& request) {
  Hide_Wait();
  if (fCancelAsked && (request.Buttons & mbYes)) {
    // The question that follows Ctrl-C: the user already said to stop.
    fCancelAsked = false;
    fInterrupted = true;
    return mrYes;
  }
  Say(request.Title.empty() ? request.Msg : request.Title + ": " + request.Msg);
  // --yes accepts: Yes where the question offers it, else OK (the 2 TB question has no Yes).
  int answer = Default_Answer(request);
  bool accepted = false;
  if (fAnswerYes && (request.Buttons & (mbYes | mbOK))) {
    answer = (request.Buttons & mbYes) ? mrYes : mrOk;
    accepted = true;
  }
  Say_Answer(request.Buttons, answer, accepted);
  return answer;
}

int TConsoleInteraction::Error_Dialog(const TErrorDialogRequest& request) {
  Hide_Wait();
  Say(request.Title + ": " + request.Text);
  Say_Answer(request.Buttons, mrCancel, false);
  return mrCancel;
}

bool TConsoleInteraction::File_Dialog(const TFileDialogRequest& request, std::string&) {
  Say(request.Title + ": cancelled (no file dialogs on the command line)");
  return false;
}

void TConsoleInteraction::Show_Wait(const std::string& Text, int Progress, int) {
  std::string line = Text;
  if (Progress >= 0) line += " (" + std::to_string(Progress) + "%)";
  if (line == fLastProgress) return;
  fLastProgress = line;
  if (isatty(STDERR_FILENO)) {
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    fProgressShown = true;
  } else if (Progress != fLastPercent || Progress < 0) {
    // A log gets a line per percent, not one per update.
    fLastPercent = Progress;
    std::fprintf(stderr, "quarvel-cli: %s\n", line.c_str());
  }
}

void TConsoleInteraction::Hide_Wait() {
  if (fProgressShown) std::fputc('\n', stderr);
  fProgressShown = false;
  fLastProgress.clear();
  fLastPercent = -2;
}

}  // namespace quarvel::cli
