/*
 * Checks how the command-line console answers the program's questions when no one is there to ask.
 * A Ctrl-C becomes a single yes to the next cancel question. Message boxes take the careful button
 * unless --yes asks for Yes or OK. Error dialogs are always cancelled. Every question and the
 * answer taken are echoed to stderr with the program's prefix.
 */
#include "app/cli/console_interaction.h"

#include <gtest/gtest.h>

#include <csignal>

#include "foundation/progress.h"

namespace quarvel::cli {
namespace {

TEST(ConsoleInteraction, CtrlCIsAnEscapeWhoseCancelQuestionIsAnsweredYes) {
  TConsoleInteraction console;
  // The console is registered globally for Escape_Pressed. Because it is a local, the registration
  // is cleared at the end, before the console is destroyed.
  Set_User_Interaction(&console);
  EXPECT_FALSE(Escape_Pressed("", true));
  std::raise(SIGINT);  // caught: the program goes on
  EXPECT_TRUE(Escape_Pressed("", true));
  EXPECT_TRUE(console.Interrupted());
  EXPECT_FALSE(Escape_Pressed("", true));  // one Ctrl-C, one cancel
  Set_User_Interaction(nullptr);
}

TEST(ConsoleInteraction, QuestionsTakeTheCarefulAnswerUnlessYesIsAskedAndSayWhichWasTaken) {
  const struct {
    TMsgDlgButtons buttons;
    bool yes;
    int answer;
    const char* said;  // the line after the question; empty for a message without a choice
  } cases[] = {
      {mbYes | mbNo, false, mrNo, "answer taken: No (default)"},
      {mbOK | mbCancel, false, mrCancel, "answer taken: Cancel (default)"},
      {mbRetry | mbIgnore | mbCancel, false, mrCancel, "answer taken: Cancel (default)"},
      {mbYes | mbNo, true, mrYes, "answer taken: Yes (--yes)"},
      {mbYes | mbNo | mbCancel, true, mrYes, "answer taken: Yes (--yes)"},
      // The 2 TB question has OK and Cancel: --yes accepts it with OK.
      {mbOK | mbCancel, true, mrOk, "answer taken: OK (--yes)"},
      {mbRetry | mbCancel, true, mrCancel, "answer taken: Cancel (default)"},
      {mbOK, false, mrOk, ""},
      {mbCancel, true, mrCancel, ""},
  };
  // With --yes the answer is Yes or OK when the buttons offer one. Retry|Cancel offers neither, so
  // it falls back to Cancel. Single-button messages print no answer line.
  for (const auto& c : cases) {
    TConsoleInteraction console;
    console.Set_Answer_Yes(c.yes);
    TMessageRequest question;
    question.Msg = "Continue?";
    question.Buttons = c.buttons;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(c.answer, console.Message_Box(question)) << c.said;
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string expected =
        "quarvel-cli: Continue?\n" + (*c.said ? "quarvel-cli: " + std::string(c.said) + "\n" : "");
    EXPECT_EQ(expected, err);
  }
}

TEST(ConsoleInteraction, TheErrorDialogIsCancelledAndSaysSo) {
  TConsoleInteraction console;
  console.Set_Answer_Yes(true);  // never ignores an error
  TErrorDialogRequest error;
  error.Title = "Reading the table (XR#12)";
  error.Text = "Bad sector";
  for (const TMsgDlgButtons buttons : {TMsgDlgButtons{mbIgnore | mbAll | mbCancel},
                                       TMsgDlgButtons{mbIgnore | mbAll}, TMsgDlgButtons{0}}) {
    error.Buttons = buttons;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(mrCancel, console.Error_Dialog(error));
    // With no buttons there is no choice, so only the line with the title and text is printed.
    EXPECT_EQ(std::string("quarvel-cli: Reading the table (XR#12): Bad sector\n") +
                  (buttons != 0 ? "quarvel-cli: answer taken: Cancel (default)\n" : ""),
              ::testing::internal::GetCapturedStderr())
        << buttons;
  }
}

}  // namespace
}  // namespace quarvel::cli
