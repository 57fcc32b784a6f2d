/*
 * Fills a list with the drives of a TDriveList and returns the one the user picks, or lets the
 * user open image files as new drives of that list. Each list item carries a raw TLowLevelDrive
 * pointer under kDriveRole, so Item_Drive maps a row back to its drive without another lookup in
 * the list. Select_Drive fills the list, centres the dialog on its parent and runs it modally.
 * Opening images refills the list so that the new drives appear. Clearing images removes image
 * items from the list only and rewrites the recent-image list.
 */
#include "ui/select_drive.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "drive/block_device_platform.h"
#include "drive/drive_list.h"
#include "drive/low_level_drive.h"
#include "drive/recent_images.h"
#include "foundation/format.h"
#include "foundation/notify.h"

namespace quarvel {

namespace {

// The item data slot that holds the drive pointer as a quintptr; Fill_Drive_List writes it and
// Item_Drive reads it.
constexpr int kDriveRole = Qt::UserRole;

// Keeps the list from repainting while it is rebuilt, also when the rebuild throws.
class TUpdatesSuspended {
 public:
  // Copying is deleted so that only one object turns updates back on, once, when it goes out of
  // scope.
  explicit TUpdatesSuspended(QWidget* widget) : fWidget(widget) {
    fWidget->setUpdatesEnabled(false);
  }
  ~TUpdatesSuspended() { fWidget->setUpdatesEnabled(true); }
  TUpdatesSuspended(const TUpdatesSuspended&) = delete;
  TUpdatesSuspended& operator=(const TUpdatesSuspended&) = delete;

 private:
  QWidget* fWidget;
};

}  // namespace

bool Is_Image_Kind(int Kind) {
  // Only kinds 2 and 3 count; any other value, unknown ones included, is false.
  return Kind == 2 || Kind == 3;
}

const char* Image_File_Filter() {
  return "Images (*.img, *.imc, *.imz, *.vim, *.dd, *.raw, *.bin, *.iso, *.e01, *.vmdk, *.vhd, "
         "*.vhdx, *.qcow2, *.qcow)|"
         "*.img;*.imc;*.imz;*.vim;*.dd;*.raw;*.bin;*.iso;*.e01;*.vmdk;*.vhd;*.vhdx;*.qcow2;*.qcow|"
         "All files (*.*)|*.*";
}

std::string Drive_Item_Text(const TLowLevelDrive& Drive) {
  // A disk goes by the DISKn name every command accepts, with its drive number beside it.
  const std::string letter = Drive.Info_Drive_Letter();
  const std::string name = Drive.Info_Drive_Letter_Exx();
  // When the long name and the letter are the same, the letter stands alone; otherwise the long
  // name comes first and the letter follows without its colon.
  const std::string names =
      name == letter ? letter : name + " " + Drive.Info_Drive_Letter_Without_Colon();
  std::string text = Format("%s (%s %s)", {names, Drive.Info_Drive_Typ(), Drive.Info_GB()});
  if (const std::string path = Drive.Info_Device_Path(); !path.empty()) text += " " + path;
  return text;
}

Tf_select_drive::Tf_select_drive(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Select drive"));
  fDrives = new QListWidget(this);
  fDrives->setObjectName(QStringLiteral("LB_Drives"));
  fDrives->setFrameShape(QFrame::NoFrame);
  fDrives->setSelectionMode(QAbstractItemView::SingleSelection);
  fDrives->setUniformItemSizes(true);
  // A stylesheet height, together with uniform item sizes, gives every row the same kItemHeight
  // pixels.
  fDrives->setStyleSheet(QStringLiteral("QListWidget::item { height: %1px; }").arg(kItemHeight));

  // Reading a raw disk needs rights a desktop user often lacks: say so rather than leave the
  // user wondering why a disk is missing.
  fUnreadable = new QLabel(this);
  fUnreadable->setObjectName(QStringLiteral("LB_UnreadableDisks"));
  fUnreadable->setWordWrap(true);
  fUnreadable->setContentsMargins(4, 2, 4, 2);
  fUnreadable->hide();

  fOk = new QPushButton(QStringLiteral("&Ok"), this);
  fOk->setDefault(true);
  auto* image = new QPushButton(QStringLiteral("&Image..."), this);
  auto* clear = new QPushButton(QStringLiteral("Clear imgs"), this);
  auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  for (QPushButton* button : {fOk, image, clear, cancel}) {
    // Only OK is auto-default, so Enter accepts the dialog and never triggers Image, Clear or
    // Cancel.
    button->setAutoDefault(button == fOk);
    buttons->addWidget(button);
  }
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 4);
  layout->addWidget(fDrives, 1);
  layout->addWidget(fUnreadable);
  layout->addLayout(buttons);
  resize(kClientWidth, kClientHeight);

  connect(fOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(image, &QPushButton::clicked, this, &Tf_select_drive::Button_ImageClick);
  connect(clear, &QPushButton::clicked, this, &Tf_select_drive::Button_ClearImagesClick);
  connect(fDrives, &QListWidget::itemDoubleClicked, this, &Tf_select_drive::LB_DrivesDblClick);
  // Runs last, so the file request is set up before any button can use it.
  FormCreate();
}

void Tf_select_drive::FormCreate() {
  fImageRequest.Title = "Select file to open as a drive...";
  fImageRequest.DefaultExt = "img";
  fImageRequest.Filter = Image_File_Filter();
  fImageRequest.MustExist = true;
  // MultiSelect lets one click open several images; every file chosen becomes a drive.
  fImageRequest.MultiSelect = true;
}

TLowLevelDrive* Tf_select_drive::Item_Drive(int Row) const {
  const QListWidgetItem* item = fDrives->item(Row);
  if (item == nullptr) return nullptr;
  // The pointer is not owned here, and it stays valid only while the drive list keeps that drive.
  // A row outside the list has no item and gives nullptr.
  return reinterpret_cast<TLowLevelDrive*>(item->data(kDriveRole).value<quintptr>());
}

TLowLevelDrive* Tf_select_drive::Select_Drive(TDriveList* DList, TLowLevelDrive* CurrentDrive) {
  Fill_Drive_List(DList, CurrentDrive);
  if (parentWidget() != nullptr)
    move(parentWidget()->geometry().center() - QPoint(width() / 2, height() / 2));
  if (exec() != QDialog::Accepted) return nullptr;
  const QList<QListWidgetItem*> selected = fDrives->selectedItems();
  // OK with nothing selected returns nullptr, the same result as Cancel.
  if (selected.isEmpty()) return nullptr;
  return Item_Drive(fDrives->row(selected.first()));
}

void Tf_select_drive::Fill_Drive_List(TDriveList* DList, TLowLevelDrive* Drive) {
  TUpdatesSuspended suspended(fDrives);
  fDList = DList;
  fDrives->clear();
  // The note about disks that cannot be read is refreshed on every fill and is hidden when its
  // text is empty.
  const std::string unreadable = Unreadable_Disks_Text();
  fUnreadable->setText(QString::fromStdString(unreadable));
  fUnreadable->setVisible(!unreadable.empty());
  if (DList == nullptr) return;
  for (int i = 0; i < DList->Count(); ++i) {
    TLowLevelDrive* drive = DList->Get(i);
    // Null entries get no row, so a row number need not match the index in the list.
    if (drive == nullptr) continue;
    auto* item = new QListWidgetItem(QString::fromStdString(Drive_Item_Text(*drive)), fDrives);
    item->setData(kDriveRole, QVariant::fromValue(reinterpret_cast<quintptr>(drive)));
    // A drive matches by identity or through IsSameDrive, so a fresh object for the same drive is
    // still selected.
    if (drive == Drive || (Drive != nullptr && Drive->IsSameDrive(drive))) {
      fDrives->setCurrentItem(item);
      item->setSelected(true);
    }
  }
}

void Tf_select_drive::LB_DrivesDblClick() {
  // A double-click goes through the OK button, so it accepts exactly as OK does.
  fOk->click();
}

void Tf_select_drive::Button_ImageClick() {
  std::vector<std::string> files;
  if (!User_Interaction().File_Dialog_Multi(fImageRequest, files)) return;
  if (fDList == nullptr) Raise_Notify("DList is nil in Tf_select_drive");
  TLowLevelDrive* select = nullptr;
  const QList<QListWidgetItem*> selected = fDrives->selectedItems();
  // The current selection is kept when none of the chosen files opens; otherwise the last file
  // that opened becomes the selection.
  if (!selected.isEmpty()) select = Item_Drive(fDrives->row(selected.first()));
  for (const std::string& file : files) {
    TLowLevelDrive* drive = fDList->Get_Drive(file);
    // The recent-image list changes when the window takes a drive, not when one is opened here.
    if (drive != nullptr) select = drive;
  }
  Fill_Drive_List(fDList, select);
}

void Tf_select_drive::Button_ClearImagesClick() {
  // The loop counts down because takeItem shifts the rows below the one removed.
  for (int row = fDrives->count() - 1; row >= 0; --row) {
    const TLowLevelDrive* drive = Item_Drive(row);
    if (drive != nullptr && Is_Image_Kind(drive->DriveKind())) delete fDrives->takeItem(row);
  }
  Write_Recent_Images("");
}

}  // namespace quarvel
