/*
 * Exercises the I/O error handler that a memory drive hands out: the dialog text and buttons it
 * asks with, how Ignore, Ignore All and Cancel answers are remembered for later checks, and how
 * clearing forgets them. Answers are queued on a scripted interaction before the check that shows
 * a dialog, and the interaction records each dialog shown in its Messages.
 */
#include "drive/io_error_handler.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <vector>

#include "fixtures/memory_drive.h"
#include "fixtures/scripted_interaction.h"
#include "foundation/error_codes.h"

namespace quarvel::testing {
namespace {

class TIOErrorHandlerTest : public ::testing::Test {
 protected:
  TScriptedInteraction ui;
  TMemoryDrive drive{Numbered_Sectors(4), "/images/a.img"};
  // Members are built in declaration order, so the drive exists before this reference is bound to
  // its handler; moving this line above drive would bind it to an object not yet built.
  TIOErrorHandler& handler = *drive.Get_IoErrorHandler();
};

TEST_F(TIOErrorHandlerTest, AsksWithTheErrorTheSectorAndTheDrive) {
  ui.Answer(mrIgnore);
  // 0xFF04 is 65284, the number the expected message shows in parentheses.
  EXPECT_TRUE(handler.Check(ce_ReadError, 0xFF04, 1234567));
  ASSERT_EQ(ui.Messages.size(), 1u);
  const TMessageRequest& m = ui.Messages[0];
  EXPECT_EQ(m.Msg,
            "I/O Error 'Sector out of range (65284)' reading sector 1234567 on \r\n"
            "/images/a.img: (XR#633)");
  EXPECT_EQ(m.Kind, TMsgDlgType::mtWarning);
  EXPECT_EQ(m.Buttons, 0xC8u);
  EXPECT_EQ(m.AllCaption, "Ignore &All");
  EXPECT_EQ(m.DefaultButton, mbIgnore);

  ui.Answer(mrIgnore);
  EXPECT_TRUE(handler.Check(ce_WriteError, 7, 3));
  EXPECT_EQ(ui.Messages[1].Msg,
            "I/O Error 'Unknown error (7)' writing sector 3 on \r\n/images/a.img: (XR#633)");
}

// A sequence of checks with the answers given where a dialog shows.
struct CheckStep {
  TCacheError type;
  uint16_t number;
  int answer;  // mrNone: no dialog expected
  bool result;
};

TEST_F(TIOErrorHandlerTest, AnswersAreRememberedPerErrorKindAndNumber) {
  const struct {
    const char* name;
    std::vector<CheckStep> steps;
  } cases[] = {
      {"no error never asks", {{ce_Ok, 23, mrNone, true}, {ce_Ok, 0, mrNone, true}}},
      {"Ignore holds for one error",
       {{ce_ReadError, 23, mrIgnore, true}, {ce_ReadError, 23, mrIgnore, true}}},
      {"Ignore All holds for that kind and number only",
       {{ce_ReadError, 23, mrAll, true},
        {ce_ReadError, 23, mrNone, true},
        {ce_ReadError, 21, mrIgnore, true},
        {ce_WriteError, 23, mrIgnore, true}}},
      {"device gone and device I/O error count as a data error",
       {{ce_ReadError, 55, mrAll, true},
        {ce_ReadError, 1117, mrNone, true},
        {ce_ReadError, 23, mrNone, true}}},
      {"a device that went away counts as the system's I/O error",
       {{ce_ReadError, System_Error_Code(ENODEV), mrAll, true},
        {ce_ReadError, System_Error_Code(EIO), mrNone, true},
        {ce_ReadError, System_Error_Code(ENXIO), mrNone, true},
        {ce_ReadError, System_Error_Code(ENOMEDIUM), mrNone, true},
        {ce_ReadError, System_Error_Code(EACCES), mrIgnore, true}}},
      {"system and program codes of one number are different errors",
       {{ce_ReadError, System_Error_Code(EIO), mrAll, true},
        {ce_ReadError, 5, mrIgnore, true},
        {ce_ReadError, 19, mrIgnore, true},
        {ce_ReadError, 23, mrIgnore, true}}},
      {"Cancel fails every later error silently",
       {{ce_ReadError, 23, mrCancel, false},
        {ce_ReadError, 21, mrNone, false},
        {ce_WriteError, 5, mrNone, false},
        {ce_Ok, 0, mrNone, true}}},
      {"closing the dialog counts as Cancel",
       {{ce_ReadError, 23, mrClose, false}, {ce_ReadError, 23, mrNone, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The handler lives through all the cases, so without clearing, the Cancel case would make the
    // dialog-closing case after it fail without asking.
    handler.Clear_Exception_List();
    // Messages keep growing across cases, so the expected count starts from what is already
    // recorded.
    size_t asked = ui.Messages.size();
    for (const CheckStep& step : c.steps) {
      // The answer is queued before the check, because the check asks while it runs.
      if (step.answer != mrNone) ui.Answer(step.answer);
      EXPECT_EQ(handler.Check(step.type, step.number, 1), step.result) << step.number;
      if (step.answer != mrNone) ++asked;
      EXPECT_EQ(ui.Messages.size(), asked) << step.number;
    }
  }
}

TEST_F(TIOErrorHandlerTest, ClearingForgetsIgnoreAllAndCancel) {
  handler.Add_Ignored(ce_ReadError, 23);
  handler.Add_Ignored(ce_Ok, 5);
  handler.Add_Ignored(ce_ReadError, 23);
  // Adding the same kind and number twice keeps one entry. Entries are kind times 65536 plus
  // number, with ce_Ok as 0 and ce_ReadError as 1, and they are kept in order: (ce_ReadError, 23)
  // gives 65536 + 23 and comes after (ce_Ok, 5), which gives 5, even though it was added first.
  EXPECT_EQ(handler.Get_IgnoreList().Count(), 2);
  EXPECT_EQ(handler.Get_IgnoreList().GetNativeInt(0), 5);
  EXPECT_EQ(handler.Get_IgnoreList().GetNativeInt(1), 65536 + 23);
  ui.Answer(mrCancel);
  EXPECT_FALSE(handler.Check(ce_ReadError, 21, 0));
  EXPECT_TRUE(handler.Get_Cancel());

  // The reset goes through the drive, yet the same handler reference then shows Cancel and the
  // ignore list cleared.
  drive.Reset_IOErrorHandler();
  EXPECT_FALSE(handler.Get_Cancel());
  EXPECT_FALSE(handler.Is_Ignored(ce_ReadError, 23));
  ui.Answer(mrIgnore);
  EXPECT_TRUE(handler.Check(ce_ReadError, 23, 0));
}

}  // namespace
}  // namespace quarvel::testing
