/*
 * Tests the throttling timer and the Escape check of the progress module. Time_Elapsed reads a
 * fake tick source. Escape_Pressed runs against a scripted interaction that queues key presses and
 * dialog answers and records beeps, message requests and ProcessMessages calls.
 */
#include "foundation/progress.h"

#include <gtest/gtest.h>

#include "fixtures/scripted_interaction.h"

namespace quarvel {
namespace {

// Each step of the timer test sets this before calling Time_Elapsed, and Fake_Ticks returns it.
int64_t fake_now = 0;
int64_t Fake_Ticks() {
  return fake_now;
}

TEST(TimeElapsed, TrueOnceMoreThanTheIntervalPassedSinceTheLastTrue) {
  Set_Tick_Source(&Fake_Ticks);
  // With interval 100, 1000 is the first true. 1100 is exactly 100 later and stays false, while
  // 1101 is true and becomes the new reference. So 1201 is false, 1202 is true, and a repeated
  // 1202 is false again.
  const struct {
    int64_t now;
    bool expected;
  } steps[] = {{1000, true},  {1050, false}, {1100, false}, {1101, true},
               {1150, false}, {1201, false}, {1202, true},  {1202, false}};
  for (const auto& s : steps) {
    fake_now = s.now;
    EXPECT_EQ(s.expected, Time_Elapsed(100)) << s.now;
  }
  // Uninstalls the fake so later tests no longer read fake_now.
  Set_Tick_Source(nullptr);
}

using testing::TScriptedInteraction;

TEST(EscapePressed, FalseWithoutTheKey) {
  TScriptedInteraction ui;
  EXPECT_FALSE(Escape_Pressed("Stop? ", true));
  EXPECT_EQ(0, ui.Beeps);
  EXPECT_TRUE(ui.Messages.empty());
}

TEST(EscapePressed, WaitsForReleaseBeepsAndCancelsWithoutAsking) {
  TScriptedInteraction ui;
  ui.Press_Escape();  // pressed
  ui.Press_Escape();  // still held once, then released
  EXPECT_TRUE(Escape_Pressed("Stop? ", false));
  EXPECT_EQ(1, ui.Beeps);
  EXPECT_GE(ui.ProcessMessagesCalls, 2);
  EXPECT_TRUE(ui.Messages.empty());
}

TEST(EscapePressed, AsksUntilYesOrNo) {
  const struct {
    std::vector<int> answers;
    bool expected;
  } cases[] = {
      {{mrYes}, true},
      {{mrNo}, false},
      {{mrCancel, mrOk, mrYes}, true},
      {{mrCancel, mrNo}, false},
  };
  for (const auto& c : cases) {
    TScriptedInteraction ui;
    ui.Press_Escape();
    for (const int answer : c.answers) ui.Answer(answer);
    EXPECT_EQ(c.expected, Escape_Pressed("Reading drive. ", true));
    // One message request per queued answer shows that Cancel and Ok are met by asking again until
    // Yes or No comes.
    ASSERT_EQ(c.answers.size(), ui.Messages.size());
    const TMessageRequest& asked = ui.Messages.front();
    EXPECT_EQ("Reading drive. Do you want to cancel?", asked.Msg);
    EXPECT_EQ(mbYes | mbNo, asked.Buttons);
    EXPECT_EQ(TMsgDlgType::mtConfirmation, asked.Kind);
    EXPECT_EQ(1, ui.Beeps);
  }
}

}  // namespace
}  // namespace quarvel
