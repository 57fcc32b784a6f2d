// The info window: a caption, a block of info mini-markup shown as rich text, an "Ok" button and
// the links that put the window's text on the clipboard.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <string>

class QLabel;

namespace quarvel {

// The info mini-markup turned into Qt rich text. Qt's labels cannot continue drawing at a pixel
// position, so an indent tag becomes a short run of non-breaking spaces; "<isep>", "<tab>" and
// "</tab>" carry nothing for the window and are dropped; "<z>" markers are dropped and their
// content kept; CR LF, CR and LF become line breaks. Other tags go to Qt as they are.
QString Info_Markup_To_Qt(const std::string& markup);

// The clipboard text of the info window's links: "CAPTURE " + now + CR LF + caption + CR LF +
// text.
QString Capture_Text(const QString& caption, const QString& html_text);

class THtmlInfoWindow : public QDialog {
  Q_OBJECT
 public:
  // SizeMode 0: the label takes the size of its text; 1: it fills the width and wraps; 2: as 1,
  // with over-long lines cut with an ellipsis (approximated by wrapping).
  THtmlInfoWindow(const std::string& caption, const std::string& html_text, int height, int width,
                  int size_mode, QWidget* parent = nullptr);

  // Receives the links of the text itself (not the window's own copy/add links).
  std::function<void(const std::string&)> OnAnchorClick;

  const QString& Html_Text() const { return fHtmlText; }
  QLabel* Text_Label() const { return fTextLabel; }
  QLabel* Link_Label() const { return fLinkLabel; }

 private:
  void Link_Activated(const QString& link);

  QString fHtmlText;
  QLabel* fTextLabel = nullptr;
  QLabel* fLinkLabel = nullptr;
};

// Shows the info window. Modal: runs it to its end and returns nullptr. Otherwise shows it and
// returns it; the caller owns it.
THtmlInfoWindow* Show_Html_Info(const std::string& caption, const std::string& html_text,
                                int height, int width, int size_mode, bool modal,
                                QWidget* parent = nullptr,
                                std::function<void(const std::string&)> on_anchor_click = {});

}  // namespace quarvel
