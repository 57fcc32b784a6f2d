#include "app/cli/console_interaction.h"

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>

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
  // One Ctrl-C is one press and release of the key.
  if (!interrupt_pending.exchange(false)) return false;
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
  if (fAnswerYes && (request.Buttons & mbYes)) return mrYes;
  return Default_Answer(request);
}

int TConsoleInteraction::Error_Dialog(const TErrorDialogRequest& request) {
  Hide_Wait();
  Say(request.Title + ": " + request.Text);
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
