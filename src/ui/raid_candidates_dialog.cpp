/*
 * Shows a RAID detection report: a summary label, the candidates in the report's order with their
 * confidence, and the evidence of the selected row. The list's current row drives the rest. It
 * enables Open and Save as..., picks the evidence shown, and is what Chosen returns to the caller
 * after exec. Save as... passes the selected candidate to the caller's TSave and keeps the dialog
 * open. Open and a double click accept the dialog. The dialog holds only a reference to the
 * report, so the report has to outlive it.
 */
#include "ui/raid_candidates_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "foundation/format.h"
#include "foundation/text_format.h"

namespace quarvel {

TRaidCandidatesDialog::TRaidCandidatesDialog(QWidget* parent, const TRaidReport& Report, TSave Save)
    : QDialog(parent), fReportData(Report), fSave(std::move(Save)) {
  setObjectName(QStringLiteral("RaidCandidatesDialog"));
  setWindowTitle(QStringLiteral("RAID geometries found"));
  auto* layout = new QVBoxLayout(this);
  fReport = new QLabel(QString::fromStdString(Report_Text(Report)));
  fReport->setObjectName(QStringLiteral("Raid_Report"));
  fReport->setWordWrap(true);
  fReport->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(fReport);

  layout->addWidget(new QLabel(QStringLiteral("Candidates, most likely first:")));
  fList = new QListWidget;
  fList->setObjectName(QStringLiteral("Raid_Candidates"));
  for (size_t i = 0; i < Report.Candidates.size(); ++i)
    fList->addItem(QString::fromStdString(Candidate_Text(Report.Candidates[i], i + 1)));
  layout->addWidget(fList, 1);

  layout->addWidget(new QLabel(QStringLiteral("Evidence for the selected candidate:")));
  fEvidence = new QPlainTextEdit;
  fEvidence->setObjectName(QStringLiteral("Raid_Evidence"));
  fEvidence->setReadOnly(true);
  layout->addWidget(fEvidence, 1);

  auto* buttons = new QDialogButtonBox;
  fOpen = buttons->addButton(QStringLiteral("&Open"), QDialogButtonBox::AcceptRole);
  fOpen->setDefault(true);
  fSaveButton = buttons->addButton(QStringLiteral("&Save as..."), QDialogButtonBox::ActionRole);
  buttons->addButton(QStringLiteral("&Close"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &TRaidCandidatesDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TRaidCandidatesDialog::reject);
  connect(fSaveButton, &QPushButton::clicked, this, [this] {
    // Nothing happens when no row is selected or no writer was given.
    if (Chosen() >= 0 && fSave) fSave(fReportData.Candidates[static_cast<size_t>(Chosen())]);
  });
  connect(fList, &QListWidget::currentRowChanged, this, &TRaidCandidatesDialog::Show_Evidence);
  // A double click accepts the dialog just as Open does.
  connect(fList, &QListWidget::itemDoubleClicked, this, &TRaidCandidatesDialog::accept);
  layout->addWidget(buttons);
  // The best candidate is selected when there is one. Show_Evidence is called directly because
  // currentRowChanged fires only on a change, and an empty list stays at -1.
  fList->setCurrentRow(Report.Candidates.empty() ? -1 : 0);
  Show_Evidence();
  resize(720, 480);
}

std::string TRaidCandidatesDialog::Report_Text(const TRaidReport& Report) {
  std::string text = Format(
      "Read %s sectors of each member; the file-system checks read %s "
      "sectors more.",
      {Format_Count(Report.SampledSectors), Format_Count(Report.EvidenceSectors)});
  if (!Report.Consistent)
    text +=
        "\nThe members do not form one consistent set: none of these geometries can be trusted.";
  for (const std::string& note : Report.Notes) text += "\n" + note;
  return text;
}

std::string TRaidCandidatesDialog::Candidate_Text(const TRaidCandidate& Candidate, size_t Rank) {
  // The confidence is clamped to 0..1 and then rounded: 0.874 gives 87, 1.3 gives 100 and -0.2
  // gives 0.
  const long long percent = std::lround(std::clamp(Candidate.Confidence, 0.0, 1.0) * 100);
  return std::to_string(Rank) + ". " + Candidate.Summary() + " - confidence " +
         std::to_string(percent) + " %";
}

int TRaidCandidatesDialog::Chosen() const {
  return fList->currentRow();
}

void TRaidCandidatesDialog::Show_Evidence() {
  const int row = Chosen();
  // Open and Save as... are enabled only while a row is selected.
  fOpen->setEnabled(row >= 0);
  fSaveButton->setEnabled(row >= 0);
  if (row < 0) {
    fEvidence->clear();
    return;
  }
  const TRaidCandidate& c = fReportData.Candidates[static_cast<size_t>(row)];
  QString text;
  // Every line gets a newline; trimmed() below removes the last one.
  for (const std::string& line : c.Evidence) text += QString::fromStdString(line) + '\n';
  if (c.Evidence.empty()) text = QStringLiteral("No structure confirmed or refuted this geometry.");
  fEvidence->setPlainText(text.trimmed());
}

}  // namespace quarvel
