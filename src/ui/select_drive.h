// The drive dialog: picks the drive to map from the drive list, or opens image files as new
// drives of the list.
#pragma once

#include <QDialog>

#include "foundation/user_interaction.h"

class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

namespace quarvel {

class TDriveList;
class TLowLevelDrive;

class Tf_select_drive : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 459;
  static constexpr int kClientHeight = 226;
  static constexpr int kItemHeight = 17;

  explicit Tf_select_drive(QWidget* parent = nullptr);

  // Shows the dialog modally with CurrentDrive selected; the drive of the selected item when
  // closed with OK, else nullptr. DList is not owned and must outlive the dialog's use.
  TLowLevelDrive* Select_Drive(TDriveList* DList, TLowLevelDrive* CurrentDrive);
  // Refills the list from DList, selecting the drive whose letter matches Drive's (ignoring
  // case); no selection when Drive is nullptr. The line under the list tells how many disks
  // could not be opened, and is hidden when all could.
  void Fill_Drive_List(TDriveList* DList, TLowLevelDrive* Drive);

  void LB_DrivesDblClick();
  void Button_ImageClick();
  void Button_ClearImagesClick();

  QListWidget* LB_Drives() const { return fDrives; }
  QLabel* LB_Unreadable_Disks() const { return fUnreadable; }
  // The drive an item of LB_Drives carries.
  TLowLevelDrive* Item_Drive(int Row) const;
  const TFileDialogRequest& Image_Request() const { return fImageRequest; }

 private:
  void FormCreate();

  TDriveList* fDList = nullptr;
  QListWidget* fDrives = nullptr;
  QLabel* fUnreadable = nullptr;
  QPushButton* fOk = nullptr;
  TFileDialogRequest fImageRequest;
};

// Whether a drive of that DriveKind is an image file or a virtual image: the drives the
// recent-image list keeps and "Clear imgs" takes out of the dialog.
bool Is_Image_Kind(int Kind);

// The filter of the file dialogs that open images: every image format the program reads.
// Raw images come under many names besides .img; forensic and virtual-machine images are
// picked by their first file (.e01) or descriptor (.vmdk).
const char* Image_File_Filter();

// The text of a drive in the dialog's list: "letter (type size)"; a disk shows its DISKn name
// before its letter and its device file after: "DISK0: HD128 (type size) /dev/sda".
std::string Drive_Item_Text(const TLowLevelDrive& Drive);

}  // namespace quarvel
