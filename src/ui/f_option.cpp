/*
 * Builds the Options dialog and moves its fields to and from Program_Options. The constructor
 * loads Hot tracking and the filter period, Fill_Paths loads the two explorer paths before each
 * show, and accept checks the sample length before it writes the fields into the settings and
 * calls Write_Options. The browse buttons open Qt's file dialog through TProgramFileFilter, so
 * only folders and runnable files are listed. Show_Options keeps a single dialog in g_Options
 * across calls unless it is told to free it.
 */
#include "ui/f_option.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/program_options.h"
#include "foundation/text_parse.h"

namespace quarvel {

namespace {

// The tooltip of both browse buttons.
const char* const kBrowseHint = "Browse for directory...";

// The dialog an earlier call kept (FreeAfter false); freed with its owner at the latest.
QPointer<Tf_option> g_Options;

// Converts the settings' std::string paths for the line edits, read as UTF-8.
QString Q(const std::string& S) {
  return QString::fromStdString(S);
}

QLineEdit* Named_Edit(const char* Name) {
  auto* edit = new QLineEdit;
  edit->setObjectName(QString::fromLatin1(Name));
  return edit;
}

// A path field with its caption above and the browse button right of it.
QToolButton* Add_Path_Row(QGridLayout* Grid, int Row, const char* Caption, QLineEdit* Field,
                          const char* ButtonName) {
  // Each path takes two grid rows: the caption across both columns, then the field with its button
  // beside it. That is why the rows passed in are 0 and 2.
  Grid->addWidget(new QLabel(QString::fromUtf8(Caption)), Row, 0, 1, 2);
  Grid->addWidget(Field, Row + 1, 0);
  auto* button = new QToolButton;
  button->setObjectName(QString::fromLatin1(ButtonName));
  button->setAutoRaise(true);  // flat
  button->setText(QStringLiteral("..."));
  button->setIcon(button->style()->standardIcon(QStyle::SP_DirOpenIcon));
  button->setToolTip(QString::fromLatin1(kBrowseHint));
  Grid->addWidget(button, Row + 1, 1);
  return button;
}

}  // namespace

bool TProgramFileFilter::Offered(const QFileInfo& Info) {
  // Folders stay listed so the user can move through them; among files, only those the user may
  // run are offered.
  return Info.isDir() || (Info.isFile() && Info.isExecutable());
}

bool TProgramFileFilter::filterAcceptsRow(int SourceRow, const QModelIndex& SourceParent) const {
  const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
  // When the source is not a file system model, no row is hidden.
  if (files == nullptr) return true;
  return Offered(files->fileInfo(files->index(SourceRow, 0, SourceParent)));
}

Tf_option::Tf_option(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("f_option"));
  setWindowTitle(QStringLiteral("Options"));
  auto* layout = new QVBoxLayout(this);

  auto* explorers = new QGroupBox(QStringLiteral("Velden's Fathomer"));
  auto* grid = new QGridLayout(explorers);
  Edit_FathomerFATPath = Named_Edit("Edit_FathomerFATPath");
  Edit_FathomerNTPath = Named_Edit("Edit_FathomerNTPath");
  SB_BrowseFAT = Add_Path_Row(grid, 0, "Location of \"Fathomer for FAT\":", Edit_FathomerFATPath,
                              "SB_BrowseFAT");
  SB_BrowseNT = Add_Path_Row(grid, 2, "Location of \"Fathomer for NTFS\":", Edit_FathomerNTPath,
                             "SB_BrowseNT");
  layout->addWidget(explorers);

  auto* fft = new QGroupBox(QStringLiteral("Fast Fourier Transformation (FFT)"));
  auto* row = new QHBoxLayout(fft);
  auto* left = new QGridLayout;
  left->addWidget(new QLabel(QStringLiteral("Sample length:")), 0, 0);
  Edit_SampleRate = Named_Edit("Edit_SampleRate");
  Edit_SampleRate->setText(QString::fromLatin1(kInitialSampleRate));
  left->addWidget(Edit_SampleRate, 0, 1);
  left->addWidget(new QLabel(QStringLiteral("sectors")), 0, 2);
  CB_HotFft = new QCheckBox(QStringLiteral("Hot tracking"));
  CB_HotFft->setObjectName(QStringLiteral("CB_HotFft"));
  left->addWidget(CB_HotFft, 1, 0, 1, 3);
  row->addLayout(left);
  auto* line = new QFrame;
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  row->addWidget(line);
  auto* right = new QHBoxLayout;
  right->addWidget(new QLabel(QStringLiteral("Filter periods >")));
  Edit_FilterPeriod = Named_Edit("Edit_FilterPeriod");
  right->addWidget(Edit_FilterPeriod);
  right->addWidget(new QLabel(QStringLiteral("sectors")));
  row->addLayout(right);
  // Keeps the filter period at the top beside the two-row block on the left.
  row->setAlignment(right, Qt::AlignTop);
  layout->addWidget(fft);
  layout->addStretch(1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  Button_OK = new QPushButton(QStringLiteral("OK"));
  Button_OK->setObjectName(QStringLiteral("Button_OK"));
  Button_OK->setDefault(true);
  Button_Cancel = new QPushButton(QStringLiteral("Cancel"));
  Button_Cancel->setObjectName(QStringLiteral("Button_Cancel"));
  buttons->addWidget(Button_OK);
  buttons->addWidget(Button_Cancel);
  layout->addLayout(buttons);

  connect(Button_OK, &QPushButton::clicked, this, &Tf_option::accept);
  connect(Button_Cancel, &QPushButton::clicked, this, &Tf_option::reject);
  // Each lambda tells Browse which field to read and replace.
  connect(SB_BrowseFAT, &QToolButton::clicked, this, [this] { Browse(Edit_FathomerFATPath); });
  connect(SB_BrowseNT, &QToolButton::clicked, this, [this] { Browse(Edit_FathomerNTPath); });

  // The number fields show the largest 32-bit number whole (the filter period that filters
  // nothing).
  const int number_width =
      Edit_FilterPeriod->fontMetrics().horizontalAdvance(QStringLiteral("2147483647")) +
      2 * Edit_FilterPeriod->fontMetrics().averageCharWidth();
  Edit_SampleRate->setMinimumWidth(number_width);
  Edit_FilterPeriod->setMinimumWidth(number_width);

  // Sized after the minimum widths are set, so the number fields are not squeezed.
  resize(kClientWidth, kClientHeight);

  // The sample length keeps its initial text: only these two come from the settings.
  const TProgramOptions& options = Program_Options();
  CB_HotFft->setChecked(options.HotFFT);
  Edit_FilterPeriod->setText(QString::number(options.FilterPeriod));
}

void Tf_option::Fill_Paths() {
  const TProgramOptions& options = Program_Options();
  Edit_FathomerFATPath->setText(Q(options.FathomerFATPath));
  Edit_FathomerNTPath->setText(Q(options.FathomerNTPath));
}

void Tf_option::accept() {
  const std::string sample_text = Edit_SampleRate->text().toStdString();
  const int32_t sample_rate = Str_To_Int_Def0(sample_text);
  if (sample_rate < 1) {
    // A length below one sector leaves nothing to transform.
    Show_Message(Format("\"%s\" is not a valid sample length. Please enter a whole number of "
                        "sectors, at least 1.",
                        {sample_text}),
                 TMsgDlgType::mtWarning, mbOK);
    // Focus goes back with the text selected for retyping; returning without QDialog::accept keeps
    // the dialog open and leaves the settings untouched.
    Edit_SampleRate->setFocus();
    Edit_SampleRate->selectAll();
    return;
  }
  TProgramOptions& options = Program_Options();
  options.FathomerFATPath = Edit_FathomerFATPath->text().toStdString();
  options.FathomerNTPath = Edit_FathomerNTPath->text().toStdString();
  options.SampleRate = sample_rate;
  // The filter period is not checked; Fill_Summary keeps only periods below whatever number is
  // stored here.
  options.FilterPeriod = Str_To_Int_Def0(Edit_FilterPeriod->text().toStdString());
  options.HotFFT = CB_HotFft->isChecked();
  // The settings of the run are updated first, then stored.
  Write_Options();
  QDialog::accept();
}

void Tf_option::Browse(QLineEdit* Field) {
  // The dialog lives on the stack; the proxy model parented to it is freed with it.
  QFileDialog dialog(this);
  dialog.setObjectName(QStringLiteral("BrowseDialog"));
  // Qt's own dialog: the only one that takes the filter below, the same on every desktop.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // The name pattern lets every name through; TProgramFileFilter does the narrowing.
  dialog.setNameFilter(QStringLiteral("Programs (*)"));
  dialog.setProxyModel(new TProgramFileFilter(&dialog));
  const QFileInfo current(Field->text());
  // Starts at the named file only when it exists as a file; otherwise the dialog opens at its
  // default folder.
  if (!Field->text().isEmpty() && current.isFile()) {
    dialog.setDirectory(current.absolutePath());
    dialog.selectFile(current.fileName());
  }
  // Cancelling, or an empty choice, leaves the field as it was.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  Field->setText(QFileInfo(dialog.selectedFiles().first()).absoluteFilePath());
}

bool Show_Options(bool FreeAfter, QWidget* Owner) {
  // Owner is used only when a dialog is made. A kept dialog stays with its first owner, and if
  // that owner is deleted, the QPointer turns null and the next call makes a new dialog.
  if (!g_Options) g_Options = new Tf_option(Owner);
  // Only the paths are refilled. A kept dialog shows its other fields as last left, even after
  // Cancel.
  g_Options->Fill_Paths();
  const bool ok = g_Options->exec() == QDialog::Accepted;
  // QPointer turns null on delete, so the next call builds a fresh dialog.
  if (FreeAfter) delete g_Options.data();
  return ok;
}

}  // namespace quarvel
