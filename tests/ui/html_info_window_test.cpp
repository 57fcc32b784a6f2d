/*
 * Tests the info window: how Info_Markup_To_Qt turns line breaks and custom tags into Qt rich
 * text, and how Show_Html_Info behaves non-modal and modal. A non-modal call returns the shown
 * window, whose copy and Add links put its caption and text on the clipboard. A modal call returns
 * null once the hook registered beforehand has clicked a text link and Ok.
 */
#include "ui/html_info_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>

#include "ui_test_support.h"

namespace quarvel {
namespace {

// Each line-break form becomes <br>. The isep, tab, z and Z tags are dropped but their text is
// kept, and ind becomes four non-breaking spaces.
TEST(InfoMarkup, ConvertsToQtRichText) {
  const struct {
    const char* markup;
    const char* rich;
  } cases[] = {
      {"a<br>b<BR>c", "a<br>b<BR>c"},
      {"a\r\nb\rc\nd", "a<br>b<br>c<br>d"},
      {"<isep><b>Drive</b> <u>C:</u>", "<b>Drive</b> <u>C:</u>"},
      {"Size:<ind x=\"120\">8 GB", "Size:&nbsp;&nbsp;&nbsp;&nbsp;8 GB"},
      {"<tab>row</tab><z>kept</z><Z>too</Z>", "rowkepttoo"},
      {"<a href=\"x\">link</a><hr>", "<a href=\"x\">link</a><hr>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Info_Markup_To_Qt(c.markup), c.rich) << c.markup;
}

TEST(HtmlInfoWindow, NonModalWindowHasCaptionSizeAndClipboardLinks) {
  std::unique_ptr<THtmlInfoWindow> window(
      Show_Html_Info("Drive info", "<b>Disk</b><br>line", 300, 450, 1, false));
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Drive info");
  // The 300 and 450 passed above arrive as height then width.
  EXPECT_EQ(window->size(), QSize(450, 300));
  EXPECT_EQ(window->Text_Label()->text(), "<b>Disk</b><br>line");

  QClipboard* clipboard = QApplication::clipboard();
  emit window->Link_Label()->linkActivated("copy");
  const QString copied = clipboard->text();
  EXPECT_TRUE(copied.startsWith("CAPTURE ")) << copied.toStdString();
  EXPECT_TRUE(copied.endsWith("\r\nDrive info\r\n<b>Disk</b><br>line")) << copied.toStdString();

  clipboard->setText("before");
  // Add appends after a CR LF instead of replacing, so the old text stays first.
  emit window->Link_Label()->linkActivated("Add");
  EXPECT_TRUE(clipboard->text().startsWith("before\r\nCAPTURE "));
}

TEST(HtmlInfoWindow, LinksOfTheTextGoToTheHandlerAndOkEndsAModalWindow) {
  std::string clicked;
  // Registered before the call, since the modal window does not return until closed.
  test::When_Modal_Shown([](QWidget* dialog) {
    emit dialog->findChild<QLabel*>("info_text")->linkActivated("part2");
    test::Click(dialog, "Ok");
  });
  EXPECT_EQ(Show_Html_Info("Info", "<a href=\"part2\">2</a>", 200, 200, 0, true, nullptr,
                           [&](const std::string& link) { clicked = link; }),
            nullptr);
  EXPECT_EQ(clicked, "part2");
}

}  // namespace
}  // namespace quarvel
