#include "app/cli/console_interaction.h"

#include <cstdio>
#include <string>

namespace quarvel::cli {

namespace {

// Line breaks inside a message would split it over several lines of a log.
std::string One_Line(std::string text) {
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

void Say(const std::string& text) {
  std::fprintf(stderr, "quarvel-cli: %s\n", One_Line(text).c_str());
}

}  // namespace

int TConsoleInteraction::Message_Box(const TMessageRequest& request) {
  Say(request.Title.empty() ? request.Msg : request.Title + ": " + request.Msg);
  return Default_Answer(request);
}

int TConsoleInteraction::Error_Dialog(const TErrorDialogRequest& request) {
  Say(request.Title + ": " + request.Text);
  return mrCancel;
}

bool TConsoleInteraction::File_Dialog(const TFileDialogRequest& request, std::string&) {
  Say(request.Title + ": cancelled (no file dialogs on the command line)");
  return false;
}

}  // namespace quarvel::cli
