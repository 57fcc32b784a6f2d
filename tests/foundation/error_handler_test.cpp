/*
 * Checks the error-reporting layer: tag and class-name lookup, the button and text builders for
 * the error dialog, the mapping of program and system error codes, and Handle_Error itself.
 * Handle_Error shows a dialog, beeps, writes a framed log record and remembers Ignore All per tag.
 * TScriptedInteraction plays the user: answers queued with Answer are returned in order, and every
 * dialog, message and beep is recorded for inspection. The fixture captures log lines through
 * Set_Log_Sink and clears the already-shown mark before and after each test, because both are
 * shared state.
 */
#include "foundation/error_handler.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "fixtures/scripted_interaction.h"
#include "foundation/error_codes.h"
#include "foundation/log.h"

namespace quarvel {
namespace {

using testing::TScriptedInteraction;

class HandleErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Set_Log_Sink([this](const std::string& line) { log.push_back(line); });
    Set_Error_Already_Shown(nullptr);
  }
  void TearDown() override {
    // Removing the sink and the mark keeps this fixture's captures out of later tests.
    Set_Log_Sink(nullptr);
    Set_Error_Already_Shown(nullptr);
  }
  std::vector<std::string> log;
  TScriptedInteraction ui;
};

TEST(ErrorTag, TakesTheDigitsAfterTheLastMarker) {
  // Only the last XR# counts, and its digits stop at the first non-digit. No digits, or a number
  // too large for int32, gives 0.
  const std::pair<std::string, int32_t> cases[] = {
      {"no tag here", 0},
      {"first (XR#12) then (XR#345)", 345},
      {"XR#12a", 12},
      {"XR#", 0},
      {"XR#x12", 0},
      {"XR#99999999999", 0},
      {"Error creating DriveList entry (XR#241)", 241},
  };
  for (const auto& [info, tag] : cases) EXPECT_EQ(tag, Get_Error_Tag(info)) << info;
}

TEST(FriendlyClassName, LooksUpIgnoringCaseAndKeepsUnknownNames) {
  EXPECT_EQ("I/O error", Friendly_Class_Name("EInOutError"));
  EXPECT_EQ("Error notification", Friendly_Class_Name("enotifyexception"));
  EXPECT_EQ("File stream open error", Friendly_Class_Name("EFOpenError"));
  EXPECT_EQ("EMadeUpError", Friendly_Class_Name("EMadeUpError"));
}

TEST(ErrorDialogButtons, ShowOnlyOkIgnoreAllAndCancelInThatOrder) {
  // From any mask, only Ok, Ignore, Ignore All and Cancel can appear, and always in that order;
  // other bits set in a mask are dropped.
  auto captions = [](TMsgDlgButtons set) {
    std::vector<std::string> out;
    for (const auto& b : Error_Dialog_Buttons(set)) out.push_back(b.Caption);
    return out;
  };
  EXPECT_EQ((std::vector<std::string>{"&Ignore", "&Cancel"}), captions(0x68));
  EXPECT_EQ((std::vector<std::string>{"&Ignore", "Ignore &All", "&Cancel"}), captions(0xC8));
  EXPECT_EQ((std::vector<std::string>{"&Cancel"}), captions(0x0B));
  EXPECT_EQ(12, Error_Dialog_Buttons(0xC0)[1].Result);
}

TEST(ErrorStackText, ShowsEightLinesThenALinkForTheRest) {
  std::vector<std::string> lines;
  for (int i = 0; i < 8; ++i) lines.push_back("f" + std::to_string(i));
  const std::string eight = Error_Stack_Text(lines);
  EXPECT_EQ(std::string::npos, eight.find("more"));
  EXPECT_NE(std::string::npos, eight.find("f7\r\n"));
  // A ninth line goes past the limit: it is left out and replaced by a link that counts the hidden
  // lines.
  lines.push_back("f8");
  const std::string nine = Error_Stack_Text(lines);
  EXPECT_EQ(std::string::npos, nine.find("f8"));
  EXPECT_NE(std::string::npos, nine.find("<a href=\"more\">1 more...</a>"));
}

TEST(ErrorReportText, ReplacesBreakTagsAndAppendsTheStack) {
  // <BR> in the title becomes CRLF, each section ends with CRLF, and the Stack section is left out
  // when there are no stack lines.
  EXPECT_EQ("Caption:\r\nI/O error\r\nTitle:\r\na\r\nb\r\nText:\r\nt\r\nStack:\r\ns1\r\n",
            Error_Report_Text("I/O error", "a<BR>b", "t", {"s1"}));
  EXPECT_EQ("Caption:\r\nc\r\nTitle:\r\nx\r\nText:\r\ny\r\n", Error_Report_Text("c", "x", "y", {}));
}

TEST(ErrorCodeText, ProgramCodesHaveTheTableTextSystemCodesTheSystems) {
  // Program codes show their table text with the number, and codes made by System_Error_Code show
  // the system's text with the errno. Program code 1 has no table entry, so it gives an empty
  // string.
  const std::pair<uint16_t, const char*> cases[] = {
      {5, "Access is denied (5)"},
      {30, "Device read error (30)"},
      {19, "The media is write protected (19)"},
      {106, "Invalid numeric format (106)"},
      {1, ""},  // no program text: the system's text for 1 belongs to another number
      {0xF000, ""},
      {System_Error_Code(EIO), "Input/output error (errno 5)"},
      {System_Error_Code(ENODEV), "No such device (errno 19)"},
      {System_Error_Code(EPERM), "Operation not permitted (errno 1)"},
      {System_Error_Code(4000), "Unknown error (errno 4000)"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(text, Error_Code_Text(code)) << code;
  EXPECT_EQ("30", Error_Number_Text(30));
  EXPECT_EQ("5 (Input/output error)", Error_Number_Text(System_Error_Code(EIO)));
}

TEST(SystemErrorCode, KeepsSystemNumbersApartFromTheProgramsCodes) {
  // Numbers 1 to 4095 round-trip through the system range. Every program code tried, including
  // high ones near 0xFFFF, stays outside that range and reads back as errno 0.
  for (const int number : {1, EIO, ENODEV, ENOMEDIUM, 4095}) {
    const uint16_t code = System_Error_Code(number);
    EXPECT_TRUE(Is_System_Error_Code(code)) << number;
    EXPECT_EQ(number, Errno_Of(code)) << number;
  }
  for (const uint16_t code : {0, 5, 19, 25, 55, 1117, 0xE000, 0xF000, 0xFE00, 0xFF04, 0xFFFF}) {
    EXPECT_FALSE(Is_System_Error_Code(code)) << code;
    EXPECT_EQ(0, Errno_Of(code)) << code;
  }
  // Numbers outside 1..4095 map to 0xFFFF, which the loop above shows is not a system code.
  for (const int outside : {0, -1, 4096}) EXPECT_EQ(0xFFFF, System_Error_Code(outside)) << outside;
}

TEST(RaiseIoError, CarriesTheCodeAndTheSystemsText) {
  try {
    Raise_IO_Error_Code(2);
  } catch (const EInOutError& e) {
    EXPECT_EQ(2, e.ErrorCode);
    EXPECT_EQ("No such file or directory", e.Message());
  }
  // With errno cleared there is no real failure to report, so the code falls back to -1. The
  // rethrow lets EXPECT_THROW confirm the exception type.
  errno = 0;
  EXPECT_THROW(
      {
        try {
          Raise_Last_IO_Error();
        } catch (const EInOutError& e) {
          EXPECT_EQ(-1, e.ErrorCode);
          throw;
        }
      },
      EInOutError);
}

TEST_F(HandleErrorTest, ShowsTheDialogAndLogsTheExchange) {
  ui.Answer(mrIgnore);
  const ENotifyException e("Bad thing");
  EXPECT_EQ(mrIgnore, Handle_Error(e, "Reading entry (XR#7001)", 0xC8));
  ASSERT_EQ(1u, ui.ErrorDialogs.size());
  const auto& shown = ui.ErrorDialogs[0];
  EXPECT_EQ("Error notification", shown.Caption);
  EXPECT_EQ("Reading entry (XR#7001)", shown.Title);
  EXPECT_EQ("Bad thing", shown.Text);
  EXPECT_EQ(0xC8u, shown.Buttons);
  EXPECT_EQ(e.Stack(), shown.StackLines);
  EXPECT_EQ(1, ui.Beeps);
  // The lines between Info and Action vary, so only the first five and the last two are checked.
  ASSERT_GE(log.size(), 9u);
  EXPECT_TRUE(log[0].starts_with("---Error handler entered at "));
  EXPECT_EQ("XR#7001", log[1]);
  EXPECT_EQ("Error notification", log[2]);
  EXPECT_EQ("Message: Bad thing", log[3]);
  EXPECT_EQ("Info: Reading entry (XR#7001)", log[4]);
  EXPECT_EQ("Action: Ignore", log[log.size() - 2]);
  EXPECT_EQ("---", log.back());
}

TEST_F(HandleErrorTest, IgnoreAllIsRememberedPerTag) {
  ui.Answer(mrAll);
  EXPECT_EQ(mrAll, Handle_Error(ENotifyException("x"), "entry (XR#7241)", 0xC8));
  // Any exception with the same tag now returns at once, without beep or dialog.
  EXPECT_EQ(mrAll, Handle_Error(EInOutError("y", 5), "other text (XR#7241)", 0xC8));
  EXPECT_EQ(1u, ui.ErrorDialogs.size());
  EXPECT_EQ(1, ui.Beeps);
  // The Ignore All lookup is logged five lines from the end of the second record.
  EXPECT_EQ("XR#7241 found in IgnoreList", log[log.size() - 5]);
}

TEST_F(HandleErrorTest, IgnoreAllWithoutTagAsksAgain) {
  // Without a tag there is nothing to remember Ignore All by, so the second call shows a dialog
  // again and takes the next queued answer.
  ui.Answer(mrAll);
  ui.Answer(mrCancel);
  EXPECT_EQ(mrAll, Handle_Error(ENotifyException("x"), "untagged", 0xC8));
  EXPECT_EQ(mrCancel, Handle_Error(ENotifyException("x"), "untagged", 0xC8));
  EXPECT_EQ(2u, ui.ErrorDialogs.size());
}

// Throws Error and reports it from its handler, as the program's loops do; Thrown receives the
// exception in flight.
template <class E>
int Report_Thrown(const E& Error, const std::string& Info, std::exception_ptr& Thrown) {
  try {
    throw Error;
  } catch (const std::exception& e) {
    // This is taken inside the catch, so Thrown is the same exception that is in flight while
    // Handle_Error runs.
    Thrown = std::current_exception();
    return Handle_Error(e, Info, 0xC8);
  }
}

TEST_F(HandleErrorTest, SilentCancelsShowNothingButMarkTheError) {
  std::exception_ptr thrown;
  // EAbort, and the message USER CANCEL NO SHOW, return Cancel without a dialog or beep but still
  // mark the exception as shown.
  EXPECT_EQ(mrCancel, Report_Thrown(EAbort("gone"), "XR#7300", thrown));
  EXPECT_EQ(thrown, Error_Already_Shown());
  // Clearing the mark makes the next check prove that the second call set it.
  Set_Error_Already_Shown(nullptr);
  EXPECT_EQ(mrCancel, Report_Thrown(ENotifyException("USER CANCEL NO SHOW"), "", thrown));
  EXPECT_EQ(thrown, Error_Already_Shown());
  EXPECT_TRUE(ui.ErrorDialogs.empty());
  EXPECT_EQ(0, ui.Beeps);
}

TEST_F(HandleErrorTest, MarksOnlyTheVeryExceptionItReported) {
  std::exception_ptr first;
  ui.Answer(mrIgnore);
  ui.Answer(mrIgnore);
  EXPECT_EQ(mrIgnore, Report_Thrown(ENotifyException("first"), "XR#7310", first));
  EXPECT_EQ(first, Error_Already_Shown());
  // The next error of the same kind is another exception, though it may live where the first
  // one did: the mark holds the first one alive and tells them apart.
  std::exception_ptr second;
  EXPECT_EQ(mrIgnore, Report_Thrown(ENotifyException("second"), "XR#7311", second));
  EXPECT_EQ(second, Error_Already_Shown());
  EXPECT_NE(first, second);
  // An error reported from outside its handler (no exception in flight) leaves the mark alone.
  ui.Answer(mrCancel);
  EXPECT_EQ(mrCancel, Handle_Error(ENotifyException("loose"), "XR#7311", 0xC8));
  EXPECT_EQ(second, Error_Already_Shown());
  // Nor does an error reported from the handler of another one.
  try {
    throw ENotifyException("outer");
  } catch (const std::exception&) {
    ui.Answer(mrIgnore);
    Handle_Error(ENotifyException("inner"), "XR#7312", 0xC8);
  }
  EXPECT_EQ(second, Error_Already_Shown());
}

TEST_F(HandleErrorTest, CodedErrorsAddTheirDetailLine) {
  ui.Answer(mrCancel);
  ui.Answer(mrCancel);
  Handle_Error(EInOutError("Cannot open", 5), "XR#7400", 0x08);
  Handle_Error(EOSError("Device failed", 1117), "XR#7401", 0x08);
  ASSERT_EQ(2u, ui.ErrorDialogs.size());
  // An I/O error carries the system's number: 5 is EIO here, not the program's code 5.
  EXPECT_EQ("Cannot open\r\nInput/output error (errno 5)", ui.ErrorDialogs[0].Text);
  // An EOSError's detail line is its code in hex: 1117 = 0x45D.
  EXPECT_EQ("Device failed\r\nWin32 Error: 45D", ui.ErrorDialogs[1].Text);
}

TEST_F(HandleErrorTest, ForeignExceptionsAreNamedByTheirRole) {
  ui.Answer(mrCancel);
  // A standard exception gets a caption from its type and carries no stack lines.
  Handle_Error(std::bad_alloc(), "XR#7500", 0x08);
  ASSERT_EQ(1u, ui.ErrorDialogs.size());
  EXPECT_EQ("Out of memory", ui.ErrorDialogs[0].Caption);
  EXPECT_TRUE(ui.ErrorDialogs[0].StackLines.empty());
}

TEST(ShowMessage, PassesCaptionButtonsAndAShortenedAllCaption) {
  TScriptedInteraction ui;
  ui.Answer(mrIgnore);
  ui.Answer(mrOk);
  // In this case the Ignore All caption reaches the dialog with its trailing "on this drive"
  // dropped, and the caption comes from the dialog type.
  EXPECT_EQ(mrIgnore, Show_Message("Read error", TMsgDlgType::mtWarning, 0xC8,
                                   "Ignore &All errors of this kind on this drive", mbIgnore));
  // mtCustom gets the program's own caption, and a default button of 0 here becomes OK.
  EXPECT_EQ(mrOk, Show_Titled_Message("Title", "Body", TMsgDlgType::mtCustom, 0, 0x0C));
  ASSERT_EQ(2u, ui.Messages.size());
  EXPECT_EQ("Warning", ui.Messages[0].Caption);
  EXPECT_EQ("Ignore &All errors of this kind", ui.Messages[0].AllCaption);
  EXPECT_EQ(mbIgnore, ui.Messages[0].DefaultButton);
  EXPECT_EQ("Quarvel", ui.Messages[1].Caption);
  EXPECT_EQ(mbOK, ui.Messages[1].DefaultButton);
}

TEST(MessageButtons, AppearInBitOrderWithResults) {
  // Buttons come in bit order, each with its modal result, and the one named as default is
  // flagged.
  const auto shown = Message_Buttons(0xE8, "Ignore &All", mbIgnore);
  ASSERT_EQ(4u, shown.size());
  EXPECT_EQ("Cancel", shown[0].Caption);
  EXPECT_EQ(2, shown[0].Result);
  EXPECT_EQ("&Retry", shown[1].Caption);
  EXPECT_EQ("&Ignore", shown[2].Caption);
  EXPECT_TRUE(shown[2].Default);
  EXPECT_EQ("Ignore &All", shown[3].Caption);
  EXPECT_EQ(12, shown[3].Result);
}

TEST(WriteLog, SplitsLinesAndKeepsDivertedOnes) {
  std::vector<std::string> lines;
  Set_Log_Sink([&](const std::string& line) { lines.push_back(line); });
  // Diverted lines accumulate over the whole run, so only the growth from this point is checked.
  const size_t diverted_before = Diverted_Log_Lines().size();
  // Both CRLF and LF end a line. The !divert! prefix is stripped before the line reaches the sink,
  // and that line is also kept among the diverted lines.
  Write_Log("one\r\n!divert!two\nthree");
  Set_Log_Sink(nullptr);
  EXPECT_EQ((std::vector<std::string>{"one", "two", "three"}), lines);
  ASSERT_EQ(diverted_before + 1, Diverted_Log_Lines().size());
  EXPECT_EQ("two", Diverted_Log_Lines().back());
}

}  // namespace
}  // namespace quarvel
