#include "app/cli/console_interaction.h"

#include <gtest/gtest.h>

#include <csignal>

#include "foundation/progress.h"

namespace quarvel::cli {
namespace {

TEST(ConsoleInteraction, CtrlCIsAnEscapeWhoseCancelQuestionIsAnsweredYes) {
  TConsoleInteraction console;
  Set_User_Interaction(&console);
  EXPECT_FALSE(Escape_Pressed("", true));
  std::raise(SIGINT);  // caught: the program goes on
  EXPECT_TRUE(Escape_Pressed("", true));
  EXPECT_TRUE(console.Interrupted());
  EXPECT_FALSE(Escape_Pressed("", true));  // one Ctrl-C, one cancel
  Set_User_Interaction(nullptr);
}

TEST(ConsoleInteraction, QuestionsTakeTheCarefulAnswerUnlessYesIsAsked) {
  TConsoleInteraction console;
  TMessageRequest question;
  question.Msg = "Continue?";
  question.Buttons = mbYes | mbNo;
  EXPECT_EQ(mrNo, console.Message_Box(question));
  question.Buttons = mbOK | mbCancel;
  EXPECT_EQ(mrCancel, console.Message_Box(question));
  console.Set_Answer_Yes(true);
  question.Buttons = mbYes | mbNo;
  EXPECT_EQ(mrYes, console.Message_Box(question));
}

}  // namespace
}  // namespace quarvel::cli
