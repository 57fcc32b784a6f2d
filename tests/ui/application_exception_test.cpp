// The last stop of errors: what is shown, what is not, and the already-shown flag.
#include "ui/application_exception.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "fixtures/scripted_interaction.h"
#include "foundation/error_handler.h"
#include "foundation/exceptions.h"
#include "ui/legend_box.h"

namespace quarvel {
namespace {

using testing::TScriptedInteraction;

// Reports an error through the error dialog and goes on, as loops that may ignore errors do.
void Report_And_Go_On() {
  try {
    throw ENotifyException("Sector unreadable (XR#7)");
  } catch (const std::exception& e) {
    Handle_Error(e, "Reading (XR#7)", mbCancel | mbIgnore);
  }
}

TEST(ApplicationException, ShowsWhatNobodyShowedOnce) {
  TScriptedInteraction ui;
  Set_Error_Already_Shown(nullptr);

  // Not handled anywhere: a plain error box with the message.
  ui.Answer(mrOk);
  EXPECT_FALSE(Run_Guarded([] { throw ENotifyException("Broken (XR#9)"); }));
  ASSERT_EQ(1u, ui.Messages.size());
  EXPECT_EQ("Broken (XR#9)", ui.Messages[0].Msg);
  EXPECT_EQ(TMsgDlgType::mtError, ui.Messages[0].Kind);
  EXPECT_EQ(TMsgDlgButtons{mbOK}, ui.Messages[0].Buttons);

  // Reported by the error dialog on its way up: not a second time.
  ui.Answer(mrCancel);
  EXPECT_FALSE(Run_Guarded([] {
    try {
      throw ENotifyException("Bad table (XR#5)");
    } catch (const std::exception& e) {
      Handle_Error(e, "Reading (XR#5)", mbCancel | mbIgnore);
      throw;
    }
  }));
  EXPECT_EQ(1u, ui.ErrorDialogs.size());
  EXPECT_EQ(1u, ui.Messages.size());
  EXPECT_FALSE(Error_Already_Shown());

  // A silent abort, and a foreign exception.
  EXPECT_FALSE(Run_Guarded([] { throw EAbort("USER CANCEL NO SHOW"); }));
  EXPECT_EQ(1u, ui.Messages.size());
  ui.Answer(mrOk);
  EXPECT_FALSE(Run_Guarded([] { throw 42; }));
  ASSERT_EQ(2u, ui.Messages.size());
  EXPECT_EQ("Unknown error", ui.Messages[1].Msg);
  EXPECT_TRUE(Run_Guarded([] {}));
}

TEST(ApplicationException, AnErrorReportedAndIgnoredDoesNotSilenceTheNext) {
  TScriptedInteraction ui;
  Set_Error_Already_Shown(nullptr);
  ui.Answer(mrIgnore);
  EXPECT_TRUE(Run_Guarded(Report_And_Go_On));
  EXPECT_EQ(1u, ui.ErrorDialogs.size());
  ui.Answer(mrOk);
  EXPECT_FALSE(Run_Guarded([] { throw ENotifyException("Next one"); }));
  ASSERT_EQ(1u, ui.Messages.size());
  EXPECT_EQ("Next one", ui.Messages[0].Msg);
}

TEST(ApplicationException, AnErrorAfterAnIgnoredOneInTheSameCommandIsShown) {
  TScriptedInteraction ui;
  Set_Error_Already_Shown(nullptr);
  // One command that reports an error, goes on, and then fails on something else, twice over:
  // each of the later errors was never seen and is shown.
  for (const char* next : {"Next one (XR#8)", "And another (XR#8)"}) {
    ui.Answer(mrIgnore);
    ui.Answer(mrOk);
    EXPECT_FALSE(Run_Guarded([next] {
      Report_And_Go_On();
      throw ENotifyException(next);
    }));
    ASSERT_FALSE(ui.Messages.empty());
    EXPECT_EQ(next, ui.Messages.back().Msg);
  }
  EXPECT_EQ(2u, ui.ErrorDialogs.size());
  EXPECT_EQ(2u, ui.Messages.size());
  EXPECT_FALSE(Error_Already_Shown());
}

TEST(ApplicationException, TheHookStaysSilentOnlyForTheErrorReported) {
  TScriptedInteraction ui;
  const auto error = std::make_exception_ptr(ENotifyException("Shown before"));
  Set_Error_Already_Shown(error);
  Show_Unhandled_Exception(error);
  EXPECT_TRUE(ui.Messages.empty());
  EXPECT_FALSE(Error_Already_Shown());
  ui.Answer(mrOk);
  Show_Unhandled_Exception(error);
  EXPECT_EQ(1u, ui.Messages.size());
  // The mark of one error does not silence another, and is gone afterwards.
  Set_Error_Already_Shown(error);
  ui.Answer(mrOk);
  Show_Unhandled_Exception(std::make_exception_ptr(ENotifyException("Not seen")));
  ASSERT_EQ(2u, ui.Messages.size());
  EXPECT_EQ("Not seen", ui.Messages[1].Msg);
  EXPECT_FALSE(Error_Already_Shown());
}

TEST(ApplicationException, AnErrorInAPaintEventIsShownOnceTheEventLoopIsFree) {
  TScriptedInteraction ui;
  Set_Error_Already_Shown(nullptr);
  TLegendBox legend;
  legend.resize(100, TLegendBox::kHeight);
  legend.OnPaint = [] { throw ENotifyException("Legend broke (XR#3)"); };
  ui.Answer(mrOk);
  legend.grab();
  // No box inside the paint event, and the error is not lost either.
  EXPECT_TRUE(ui.Messages.empty());
  EXPECT_EQ(nullptr, legend.Painter());
  QCoreApplication::processEvents();
  ASSERT_EQ(1u, ui.Messages.size());
  EXPECT_EQ("Legend broke (XR#3)", ui.Messages[0].Msg);
  EXPECT_EQ(TMsgDlgType::mtError, ui.Messages[0].Kind);

  // Reported by the error dialog inside the paint: not shown a second time later.
  legend.OnPaint = [] {
    try {
      throw ENotifyException("Legend read failed (XR#4)");
    } catch (const std::exception& e) {
      Handle_Error(e, "Painting (XR#4)", mbCancel | mbIgnore);
      throw;
    }
  };
  ui.Answer(mrCancel);
  legend.grab();
  QCoreApplication::processEvents();
  EXPECT_EQ(1u, ui.ErrorDialogs.size());
  EXPECT_EQ(1u, ui.Messages.size());
}

}  // namespace
}  // namespace quarvel
