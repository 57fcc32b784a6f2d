// The geometries a RAID detection found, best first: what the detection read and noticed about
// the set as a whole, one line per candidate with its confidence, and the evidence of the
// candidate selected. "Open" ends the dialog with the selected candidate; "Save as..." hands it
// to the caller's writer and keeps the dialog open.
#pragma once

#include <QDialog>
#include <cstddef>
#include <functional>
#include <string>

#include "raid/raid_detector.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace quarvel {

class TRaidCandidatesDialog : public QDialog {
  Q_OBJECT
 public:
  using TSave = std::function<void(const TRaidCandidate& Candidate)>;

  // Report must hold at least one candidate and outlive the dialog.
  TRaidCandidatesDialog(QWidget* parent, const TRaidReport& Report, TSave Save);

  // The lines above the list: the sample read, whether the members agree, the notes.
  static std::string Report_Text(const TRaidReport& Report);
  // "2. <summary> - confidence 87 %".
  static std::string Candidate_Text(const TRaidCandidate& Candidate, size_t Rank);

  // The row selected (0 = best), -1 when none.
  int Chosen() const;
  QListWidget* Candidate_List() const { return fList; }
  QPlainTextEdit* Evidence_Text() const { return fEvidence; }
  QLabel* Report_Label() const { return fReport; }

 private:
  void Show_Evidence();

  const TRaidReport& fReportData;
  TSave fSave;
  QLabel* fReport = nullptr;
  QListWidget* fList = nullptr;
  QPlainTextEdit* fEvidence = nullptr;
  QPushButton* fOpen = nullptr;
  QPushButton* fSaveButton = nullptr;
};

}  // namespace quarvel
