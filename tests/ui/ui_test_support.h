// Headless Qt for the UI tests, and ways to answer a modal dialog without a person.
#pragma once

#include <QAbstractButton>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace quarvel::test {

// Runs act on the next modal widget once it is shown (polled from the event loop, so the call
// that opens the dialog can block in exec()). The test fails when none appears.
void When_Modal_Shown(std::function<void(QWidget*)> act);

// The push buttons of a dialog in the order shown, left to right.
QList<QAbstractButton*> Shown_Buttons(QWidget* dialog);
QStringList Shown_Captions(QWidget* dialog);
// Clicks the push button captioned caption; fails the test when there is none.
void Click(QWidget* dialog, const QString& caption);

}  // namespace quarvel::test
