// The user-interaction seam on Qt Widgets: message boxes, the error dialog, file dialogs, the
// Escape key, the wait window and the main window's enabled state.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "foundation/user_interaction.h"

namespace quarvel {

class Tf_plwait2;

// "Desc|pattern|Desc|pattern" as Qt's "Desc (pattern);;Desc (pattern)"; the ';' between
// patterns becomes a space.
QString Qt_File_Filter(const std::string& filter);

// What a link of the error dialog does: "copy" and "add" fill the clipboard with the report,
// "more" shows all stack lines in the info window.
void Error_Dialog_Link(const QString& link, const TErrorDialogRequest& request,
                       QWidget* parent = nullptr);

class TQtUserInteraction : public QObject, public TUserInteraction {
  Q_OBJECT
 public:
  // Watches the application's key events for the Escape key; needs a QApplication.
  TQtUserInteraction();
  ~TQtUserInteraction() override;

  // Dialogs are owned by it, the wait window sits on it and it is disabled during runs.
  void Set_Main_Window(QWidget* main_window);
  QWidget* Main_Window() const { return fMainWindow; }
  // The wait window, once it has been shown (nullptr before).
  Tf_plwait2* Wait_Window() const { return fWait.get(); }

  int Message_Box(const TMessageRequest& request) override;
  int Error_Dialog(const TErrorDialogRequest& request) override;
  bool Escape_Down() override { return fEscapeDown; }
  void Process_Messages() override;
  void Beep() override;
  bool File_Dialog(const TFileDialogRequest& request, std::string& chosen) override;
  bool File_Dialog_Multi(const TFileDialogRequest& request,
                         std::vector<std::string>& chosen) override;
  void Show_Wait(const std::string& Text, int Progress, int Width) override;
  void Hide_Wait() override;
  void Enable_Main_Window(bool Enabled) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> fMainWindow;
  std::unique_ptr<Tf_plwait2> fWait;
  bool fEscapeDown = false;
};

}  // namespace quarvel
