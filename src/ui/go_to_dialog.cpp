/*
 * The "Go to" dialog shows a prompt, an input field, a red message label and OK/Cancel. OK hands
 * the text to the resolver given at construction. A target that is not Ok puts its Text under the
 * field, beeps and selects the input for retyping, leaving the dialog open; a good one clears the
 * message and closes the dialog.
 */
#include "ui/go_to_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "foundation/user_interaction.h"

namespace quarvel {

TGoToDialog::TGoToDialog(QWidget* parent, TResolve Resolve)
    : QDialog(parent), fResolve(std::move(Resolve)) {
  setObjectName(QStringLiteral("GoToDialog"));
  setWindowTitle(QStringLiteral("Go to"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QString::fromLatin1(kPrompt)));
  fEdit = new QLineEdit;
  fEdit->setObjectName(QStringLiteral("GoTo_Edit"));
  layout->addWidget(fEdit);
  fMessage = new QLabel;
  fMessage->setObjectName(QStringLiteral("GoTo_Message"));
  fMessage->setStyleSheet(QStringLiteral("color: #b00000"));
  fMessage->setWordWrap(true);
  layout->addWidget(fMessage);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &TGoToDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TGoToDialog::reject);
  layout->addWidget(buttons);
}

void TGoToDialog::accept() {
  // The result is stored before it is checked, so after a rejected input Target() holds that
  // failed result until the next OK.
  fTarget = fResolve(fEdit->text().toStdString());
  if (!fTarget.Ok) {
    fMessage->setText(QString::fromStdString(fTarget.Text));
    User_Interaction().Beep();
    fEdit->setFocus();
    fEdit->selectAll();
    return;
  }
  fMessage->clear();
  QDialog::accept();
}

}  // namespace quarvel
