/*
 * Provides headless Qt for the UI tests. A global test environment creates a QApplication on the
 * offscreen platform before any test runs and destroys it afterwards. When_Modal_Shown polls
 * through single-shot timers, every 10 ms for up to 500 tries, until a new visible modal widget
 * appears, then runs the test's action on it. The timers only fire while an event loop runs, such
 * as the one inside the dialog's exec. The button helpers work on visible push buttons, ordered by
 * their horizontal position in the dialog.
 */
#include "ui_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <memory>

namespace quarvel::test {

namespace {

class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The variable must be set before the QApplication is constructed, so that the offscreen
    // platform is chosen and no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // These are static because QApplication requires argc and argv to stay valid for its whole
    // lifetime.
    static int argc = 1;
    static char name[] = "test_ui";
    static char* argv[] = {name, nullptr};
    fApp = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { fApp.reset(); }

 private:
  std::unique_ptr<QApplication> fApp;
};

// Registered during static initialization; googletest takes ownership of the environment.
[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

void Poll(QWidget* before, std::function<void(QWidget*)> act, int tries_left) {
  QWidget* modal = QApplication::activeModalWidget();
  // The widget that was already modal when polling began is skipped, so the action only ever gets
  // the newly opened dialog.
  if (modal && modal != before && modal->isVisible()) {
    act(modal);
    return;
  }
  if (tries_left == 0) {
    ADD_FAILURE() << "no modal dialog appeared";
    return;
  }
  QTimer::singleShot(
      10, [before, act = std::move(act), tries_left] { Poll(before, act, tries_left - 1); });
}

}  // namespace

void When_Modal_Shown(std::function<void(QWidget*)> act) {
  // Dialogs opened inside a dialog callback become the active modal widget only after the
  // current one; wait for a different widget than the one active now.
  Poll(QApplication::activeModalWidget(), std::move(act), 500);
}

QList<QAbstractButton*> Shown_Buttons(QWidget* dialog) {
  QList<QAbstractButton*> buttons;
  for (auto* button : dialog->findChildren<QPushButton*>())
    if (button->isVisible()) buttons << button;
  // Positions are mapped into the dialog's coordinates, so buttons nested in different layouts
  // still sort by their on-screen x.
  std::sort(buttons.begin(), buttons.end(), [dialog](QAbstractButton* a, QAbstractButton* b) {
    return a->mapTo(dialog, QPoint(0, 0)).x() < b->mapTo(dialog, QPoint(0, 0)).x();
  });
  return buttons;
}

QStringList Shown_Captions(QWidget* dialog) {
  QStringList captions;
  for (auto* button : Shown_Buttons(dialog)) captions << button->text();
  return captions;
}

void Click(QWidget* dialog, const QString& caption) {
  for (auto* button : Shown_Buttons(dialog))
    if (button->text() == caption) {
      button->click();
      return;
    }
  // On a miss, the failure lists the captions that were found. The dialog is then closed so that
  // exec returns.
  ADD_FAILURE() << "no button " << caption.toStdString() << " among "
                << Shown_Captions(dialog).join(", ").toStdString();
  // Close it anyway so the test does not hang.
  dialog->close();
}

}  // namespace quarvel::test
