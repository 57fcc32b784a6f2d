// The "Options" dialog: where the two external explorers are installed and the settings of the
// spectral analysis. OK takes what is shown into the settings of the run and stores all five.
#pragma once

#include <QDialog>
#include <QSortFilterProxyModel>

class QCheckBox;
class QFileInfo;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace quarvel {

class Tf_option : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 463;
  static constexpr int kClientHeight = 304;
  // What the sample length field shows in a new dialog, whatever is stored.
  static constexpr const char* kInitialSampleRate = "1536";

  // Ticks Hot tracking and fills the filter period from the settings of the run.
  explicit Tf_option(QWidget* parent = nullptr);

  // Fills the two path fields from the settings of the run.
  void Fill_Paths();
  // OK: a sample length below 1 (or no number) is refused with a message and the dialog stays
  // open; otherwise the fields become the settings of the run and all five are stored.
  void accept() override;
  // The browse buttons: a file dialog offering programs, starting at the file the field names
  // when it exists; the chosen file's full path replaces the field's text.
  void Browse(QLineEdit* Field);

  QLineEdit* Edit_FathomerFATPath = nullptr;
  QLineEdit* Edit_FathomerNTPath = nullptr;
  QToolButton* SB_BrowseFAT = nullptr;
  QToolButton* SB_BrowseNT = nullptr;
  QLineEdit* Edit_SampleRate = nullptr;
  QCheckBox* CB_HotFft = nullptr;
  QLineEdit* Edit_FilterPeriod = nullptr;
  QPushButton* Button_OK = nullptr;
  QPushButton* Button_Cancel = nullptr;
};

// The file dialog's view of the file system when it asks for a program: folders to move
// through and the files that may be run, nothing else.
class TProgramFileFilter : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  static bool Offered(const QFileInfo& Info);

 protected:
  bool filterAcceptsRow(int SourceRow, const QModelIndex& SourceParent) const override;
};

// Shows the options dialog modally (made anew unless an earlier call kept it), owned by Owner;
// true when it was closed with OK. FreeAfter: the dialog is freed afterwards, so the next call
// shows a new one.
bool Show_Options(bool FreeAfter, QWidget* Owner = nullptr);

}  // namespace quarvel
