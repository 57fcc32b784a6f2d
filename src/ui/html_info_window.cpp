/*
 * Turns the info mini-markup into Qt rich text and shows it in a resizable dialog with a scroll
 * area, an Ok button and copy/add clipboard links. The dialog keeps the unconverted markup for the
 * clipboard, while its label shows the converted text. Links inside the text go to OnAnchorClick.
 * The clipboard links build a capture from the window title and the raw markup. Show_Html_Info
 * either runs the window modally and deletes it, or shows it and hands it back.
 */
#include "ui/html_info_window.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quarvel {

namespace {
const char* const kClipboardLinks =
    "<a href=\"copy\">Copy</a>/<a href=\"add\">Add</a> to Clipboard";
}

QString Info_Markup_To_Qt(const std::string& markup) {
  QString text = QString::fromStdString(markup);
  // CR LF is replaced first so that one pair gives a single break rather than two.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
  text.replace(QChar('\r'), QStringLiteral("<br>"));
  text.replace(QChar('\n'), QStringLiteral("<br>"));
  // Matches "<ind x=...>" in any case, with or without quotes and digits, so every indent becomes
  // the same four spaces whatever its x.
  static const QRegularExpression indent(QStringLiteral("<ind\\s+x\\s*=\\s*\"?\\d*\"?\\s*>"),
                                         QRegularExpression::CaseInsensitiveOption);
  text.replace(indent, QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;"));
  // Removes opening and closing tags alike, leaving the text between them.
  static const QRegularExpression dropped(QStringLiteral("</?(isep|tab|z)>"),
                                          QRegularExpression::CaseInsensitiveOption);
  text.remove(dropped);
  return text;
}

QString Capture_Text(const QString& caption, const QString& html_text) {
  return QStringLiteral("CAPTURE ") + QDateTime::currentDateTime().toString(Qt::ISODate) +
         QStringLiteral("\r\n") + caption + QStringLiteral("\r\n") + html_text;
}

THtmlInfoWindow::THtmlInfoWindow(const std::string& caption, const std::string& html_text,
                                 int height, int width, int size_mode, QWidget* parent)
    : QDialog(parent), fHtmlText(QString::fromStdString(html_text)) {
  setWindowTitle(QString::fromStdString(caption));
  setSizeGripEnabled(true);

  fTextLabel = new QLabel(Info_Markup_To_Qt(html_text));
  fTextLabel->setObjectName(QStringLiteral("info_text"));
  fTextLabel->setTextFormat(Qt::RichText);
  fTextLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  fTextLabel->setTextInteractionFlags(Qt::TextBrowserInteraction);
  // Size mode 0 neither wraps nor lets the scroll area resize the label, so a wide text scrolls
  // sideways instead of wrapping.
  fTextLabel->setWordWrap(size_mode != 0);
  connect(fTextLabel, &QLabel::linkActivated, this, [this](const QString& link) {
    // With no handler set, a click on a link of the text does nothing.
    if (OnAnchorClick) OnAnchorClick(link.toStdString());
  });

  auto* scroll = new QScrollArea;
  scroll->setWidget(fTextLabel);
  scroll->setWidgetResizable(size_mode != 0);
  // One wheel notch moves the text by 20 pixels.
  scroll->verticalScrollBar()->setSingleStep(20 / QApplication::wheelScrollLines());

  auto* ok = new QPushButton(QStringLiteral("Ok"));
  ok->setDefault(true);
  // done(1) makes a modal exec() return 1.
  connect(ok, &QPushButton::clicked, this, [this] { done(1); });

  fLinkLabel = new QLabel(QString::fromLatin1(kClipboardLinks));
  fLinkLabel->setObjectName(QStringLiteral("clipboard_links"));
  fLinkLabel->setTextFormat(Qt::RichText);
  connect(fLinkLabel, &QLabel::linkActivated, this, &THtmlInfoWindow::Link_Activated);

  auto* bar = new QHBoxLayout;
  bar->addWidget(fLinkLabel);
  bar->addStretch();
  bar->addWidget(ok);
  bar->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(scroll, 1);
  layout->addLayout(bar);
  resize(width, height);
}

void THtmlInfoWindow::Link_Activated(const QString& link) {
  QClipboard* clipboard = QApplication::clipboard();
  const QString capture = Capture_Text(windowTitle(), fHtmlText);
  // Links are compared case-insensitively; any link other than copy or add is ignored.
  if (link.compare(QStringLiteral("copy"), Qt::CaseInsensitive) == 0)
    clipboard->setText(capture);
  else if (link.compare(QStringLiteral("add"), Qt::CaseInsensitive) == 0)
    clipboard->setText(clipboard->text() + QStringLiteral("\r\n") + capture);
}

THtmlInfoWindow* Show_Html_Info(const std::string& caption, const std::string& html_text,
                                int height, int width, int size_mode, bool modal, QWidget* parent,
                                std::function<void(const std::string&)> on_anchor_click) {
  auto* window = new THtmlInfoWindow(caption, html_text, height, width, size_mode, parent);
  window->OnAnchorClick = std::move(on_anchor_click);
  if (!modal) {
    window->show();
    return window;
  }
  // exec() blocks until the dialog ends; the window is deleted here, so the modal path never
  // returns a pointer.
  window->exec();
  delete window;
  return nullptr;
}

}  // namespace quarvel
