/*
 * Carries the program's user-interaction calls out with Qt Widgets. TQtUserInteraction filters
 * every application event to track whether Escape is held. It parents its message box, error
 * dialog, file dialogs and wait window to the main window given by Set_Main_Window, which may be
 * null. The message box and the error dialog turn the foundation's button lists into Qt buttons
 * and return the chosen button's result code, with mrCancel for a dismissal. The free functions
 * convert the pipe-separated file filter to Qt's form and carry out the error dialog's links.
 */
#include "ui/qt_user_interaction.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/error_handler.h"
#include "foundation/messages.h"
#include "ui/html_info_window.h"
#include "ui/wait_window.h"

namespace quarvel {

namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// mtCustom, like any value not listed, shows no icon.
QMessageBox::Icon Kind_Icon(TMsgDlgType kind) {
  switch (kind) {
    case TMsgDlgType::mtWarning:
      return QMessageBox::Warning;
    case TMsgDlgType::mtError:
      return QMessageBox::Critical;
    case TMsgDlgType::mtInformation:
      return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation:
      return QMessageBox::Question;
    case TMsgDlgType::mtCustom:
      break;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

// Example: "Data (*.QVD)|*.QVD;*.qvd|All|*.*" becomes "Data (*.QVD *.qvd);;All (*)". A trailing
// description with no pattern part is dropped, because the loop only takes whole pairs.
QString Qt_File_Filter(const std::string& filter) {
  const QStringList parts = Q(filter).split(QChar('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    // Qt shows the patterns after the description itself: a description that lists them
    // already ("Data (*.QVD)") would show them twice.
    QString description = parts[i].trimmed();
    if (description.endsWith(QChar(')'))) {
      const qsizetype open = description.lastIndexOf(QChar('('));
      // The parenthesis is cut only when it does not start the text and a '*' follows it, so
      // "Backup (old)" keeps its text.
      if (open > 0 && description.indexOf(QChar('*'), open) > open)
        description = description.left(open).trimmed();
    }
    QStringList patterns;
    for (const QString& pattern : parts[i + 1].split(QChar(';'), Qt::SkipEmptyParts)) {
      // "*.*" matches only names with a dot here; a file of any name is "*".
      const QString p = pattern.trimmed();
      patterns << (p == QStringLiteral("*.*") ? QStringLiteral("*") : p);
    }
    filters << description + QStringLiteral(" (") + patterns.join(QChar(' ')) + QChar(')');
  }
  return filters.join(QStringLiteral(";;"));
}

// Link names compare case-insensitively. "more" does nothing when there are no stack lines, and
// any other name is ignored.
void Error_Dialog_Link(const QString& link, const TErrorDialogRequest& request, QWidget* parent) {
  const QString target = link.toLower();
  if (target == QStringLiteral("copy") || target == QStringLiteral("add")) {
    const QString report =
        Q(Error_Report_Text(request.Caption, request.Title, request.Text, request.StackLines));
    QClipboard* clipboard = QApplication::clipboard();
    // "copy" replaces the clipboard text, while "add" appends the report after a CRLF to what is
    // already there.
    if (target == QStringLiteral("copy"))
      clipboard->setText(report);
    else
      clipboard->setText(clipboard->text() + QStringLiteral("\r\n") + report);
  } else if (target == QStringLiteral("more") && !request.StackLines.empty()) {
    std::string lines;
    for (const auto& line : request.StackLines) lines += line + "<br>";
    // The stack lines are joined with <br> because the info window shows HTML.
    Show_Html_Info("Stack", lines, 400, 500, 2, true, parent);
  }
}

TQtUserInteraction::TQtUserInteraction() {
  // A filter on the application sees events sent to any object, so Escape is noticed whichever
  // widget has focus.
  qApp->installEventFilter(this);
}

TQtUserInteraction::~TQtUserInteraction() {
  // The application object may already be gone when this object is destroyed.
  if (qApp) qApp->removeEventFilter(this);
}

void TQtUserInteraction::Set_Main_Window(QWidget* main_window) {
  fMainWindow = main_window;
}

bool TQtUserInteraction::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      auto* key = static_cast<QKeyEvent*>(event);
      // Auto-repeat is skipped so the flag is set by the real press and cleared by the real
      // release.
      if (key->key() == Qt::Key_Escape && !key->isAutoRepeat())
        fEscapeDown = event->type() == QEvent::KeyPress;
      break;
    }
    case QEvent::ApplicationDeactivate:
      // The release would go to another program.
      fEscapeDown = false;
      break;
    default:
      break;
  }
  // No event is consumed here, so normal key handling goes on.
  return QObject::eventFilter(watched, event);
}

int TQtUserInteraction::Message_Box(const TMessageRequest& request) {
  // fMainWindow is a QPointer, so a main window that was destroyed gives a box with no parent.
  QMessageBox box(fMainWindow);
  box.setWindowTitle(request.Caption.empty() ? Q(Message_Caption(request.Kind))
                                             : Q(request.Caption));
  box.setIcon(Kind_Icon(request.Kind));
  if (request.Title.empty()) {
    box.setText(Q(request.Msg));
  } else {
    box.setText(Q(request.Title));
    box.setInformativeText(Q(request.Msg));
  }
  const auto buttons = Message_Buttons(request.Buttons, request.AllCaption, request.DefaultButton);
  std::vector<std::pair<QAbstractButton*, int>> results;
  for (const auto& button : buttons) {
    // One role for all keeps the buttons in the order given.
    QPushButton* shown = box.addButton(Q(button.Caption), QMessageBox::ActionRole);
    results.emplace_back(shown, button.Result);
    if (button.Default) box.setDefaultButton(shown);
    // Making the mrCancel button the escape button lets Escape return mrCancel through the loop
    // below.
    if (button.Result == mrCancel) box.setEscapeButton(shown);
  }
  box.exec();
  // The clicked button is matched against the added ones; a box closed without any of them returns
  // mrCancel.
  for (const auto& [shown, result] : results)
    if (box.clickedButton() == shown) return result;
  return mrCancel;
}

int TQtUserInteraction::Error_Dialog(const TErrorDialogRequest& request) {
  QDialog dialog(fMainWindow);
  dialog.setWindowTitle(Q(request.Caption));

  // The widgets are created without a parent and pass to the dialog when the layout set on it at
  // the end takes them, so they are freed with the dialog.
  auto* title = new QLabel(Info_Markup_To_Qt(request.Title));
  title->setObjectName(QStringLiteral("error_title"));
  QFont title_font = title->font();
  title_font.setBold(true);
  title_font.setPointSizeF(title_font.pointSizeF() * 1.2);
  title->setFont(title_font);
  title->setWordWrap(true);

  auto* content = new QLabel(Info_Markup_To_Qt(request.Text));
  content->setObjectName(QStringLiteral("error_text"));
  content->setWordWrap(true);
  content->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* expander = new QToolButton;
  expander->setObjectName(QStringLiteral("stack_expander"));
  expander->setText(QStringLiteral("Program stack"));
  expander->setCheckable(true);
  expander->setChecked(false);
  expander->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  expander->setArrowType(Qt::RightArrow);
  expander->setAutoRaise(true);

  auto* stack = new QLabel(Info_Markup_To_Qt(request.StackText));
  stack->setObjectName(QStringLiteral("stack_text"));
  stack->setTextFormat(Qt::RichText);
  stack->setVisible(false);
  // The connection's context is the stack label, so the connection ends when that label does.
  QObject::connect(expander, &QToolButton::toggled, stack, [expander, stack](bool open) {
    expander->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    stack->setVisible(open);
  });

  auto* footer =
      new QLabel(QStringLiteral("<a href=\"copy\">Copy</a>/<a href=\"add\">Add</a> to Clipboard"));
  footer->setObjectName(QStringLiteral("footer_links"));
  footer->setTextFormat(Qt::RichText);
  // The lambda keeps references to request and dialog, both of which live until exec returns in
  // this method.
  const auto on_link = [&request, &dialog](const QString& link) {
    Error_Dialog_Link(link, request, &dialog);
  };
  // Links in the stack text and in the footer both go to Error_Dialog_Link, with this dialog as
  // the parent of any info window it opens.
  QObject::connect(stack, &QLabel::linkActivated, &dialog, on_link);
  QObject::connect(footer, &QLabel::linkActivated, &dialog, on_link);

  auto* button_row = new QHBoxLayout;
  button_row->addStretch();
  for (const auto& button : Error_Dialog_Buttons(request.Buttons)) {
    auto* shown = new QPushButton(Q(button.Caption));
    // With auto-default off, Enter does not press whichever button has focus.
    shown->setAutoDefault(false);
    const int result = button.Result;
    QObject::connect(shown, &QPushButton::clicked, &dialog,
                     [&dialog, result] { dialog.done(result); });
    button_row->addWidget(shown);
  }

  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(title);
  layout->addWidget(content);
  layout->addWidget(expander);
  layout->addWidget(stack);
  layout->addLayout(button_row);
  layout->addWidget(footer);

  // Escape and the close box reject the dialog, which counts as Cancel.
  const int result = dialog.exec();
  // A button whose result code is 0 equals QDialog::Rejected, so it also comes back as mrCancel.
  return result == QDialog::Rejected ? mrCancel : result;
}

void TQtUserInteraction::Process_Messages() {
  // Handles the pending events once without waiting, so the UI repaints and Escape reaches the
  // filter during long work.
  QCoreApplication::processEvents();
}

void TQtUserInteraction::Beep() {
  QApplication::beep();
}

bool TQtUserInteraction::File_Dialog(const TFileDialogRequest& request, std::string& chosen) {
  QFileDialog dialog(fMainWindow, Q(request.Title), Q(request.Folder));
  // Qt's own dialog, the same on every desktop and reachable from tests.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // An open request with MustExist accepts only existing files; a save dialog accepts any name.
  dialog.setFileMode(!request.Save && request.MustExist ? QFileDialog::ExistingFile
                                                        : QFileDialog::AnyFile);
  if (!request.Filter.empty()) dialog.setNameFilter(Qt_File_Filter(request.Filter));
  if (request.Save && !request.DefaultExt.empty()) dialog.setDefaultSuffix(Q(request.DefaultExt));
  if (!request.FileName.empty()) dialog.selectFile(Q(request.FileName));
  // Cancelling, or accepting with no selection, returns false and leaves chosen unchanged.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  chosen = dialog.selectedFiles().first().toStdString();
  return true;
}

bool TQtUserInteraction::File_Dialog_Multi(const TFileDialogRequest& request,
                                           std::vector<std::string>& chosen) {
  // Save requests and single-selection requests go to the base class instead.
  if (request.Save || !request.MultiSelect)
    return TUserInteraction::File_Dialog_Multi(request, chosen);
  QFileDialog dialog(fMainWindow, Q(request.Title), Q(request.Folder));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  if (!request.Filter.empty()) dialog.setNameFilter(Qt_File_Filter(request.Filter));
  if (!request.DefaultExt.empty()) dialog.setDefaultSuffix(Q(request.DefaultExt));
  if (!request.FileName.empty()) dialog.selectFile(Q(request.FileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  // chosen is cleared only after a confirmed choice, so a cancelled dialog leaves it as it was.
  chosen.clear();
  for (const QString& file : dialog.selectedFiles()) chosen.push_back(file.toStdString());
  return true;
}

void TQtUserInteraction::Show_Wait(const std::string& Text, int Progress, int Width) {
  // Without a main window, no wait window is shown at all.
  if (!fMainWindow) return;
  // The wait window is made on first use and then reused, so Wait_Window returns null until then.
  if (!fWait) fWait = std::make_unique<Tf_plwait2>();
  fWait->Show_Text(Text, Progress, Width, fMainWindow);
  // Handling events here lets the window paint before the caller's work continues.
  QCoreApplication::processEvents();
}

void TQtUserInteraction::Hide_Wait() {
  if (fWait) fWait->hide();
  QCoreApplication::processEvents();
}

void TQtUserInteraction::Enable_Main_Window(bool Enabled) {
  if (fMainWindow) fMainWindow->setEnabled(Enabled);
}

}  // namespace quarvel
