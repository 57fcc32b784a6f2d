/*
 * Collects the members of a RAID set, the array's expected size and its level before detection.
 * Members come from image files picked in a file dialog or from the drives passed in, which are
 * listed in a combo box. fMembers and the list widget are kept row for row, so adding and removing
 * always change both. accept refuses an empty set or a disk count below the number of members, and
 * Choice reads the result after exec.
 */
#include "ui/raid_members_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "drive/low_level_drive.h"
#include "foundation/full_path.h"
#include "foundation/messages.h"
#include "foundation/user_interaction.h"
#include "ui/select_drive.h"

namespace quarvel {

namespace {

// The array's largest size the count box offers; the search itself is bounded by the detector.
constexpr int kMaxDisks = 32;

// The captions and levels of the level box, in the order shown; "auto" comes first, so it is
// selected at the start.
struct TLevelItem {
  const char* Caption;
  TRaidLevel Level;
};
constexpr TLevelItem kLevels[] = {{"auto", TRaidLevel::Auto},
                                  {"RAID 0 (striping)", TRaidLevel::Raid0},
                                  {"RAID 1 (mirror)", TRaidLevel::Raid1},
                                  {"RAID 5 (one parity block)", TRaidLevel::Raid5},
                                  {"RAID 6 (two parity blocks)", TRaidLevel::Raid6}};

}  // namespace

TRaidMembersDialog::TRaidMembersDialog(QWidget* parent, const std::vector<TLowLevelDrive*>& Drives)
    : QDialog(parent) {
  setObjectName(QStringLiteral("RaidMembersDialog"));
  setWindowTitle(QStringLiteral("Open RAID members"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral(
      "Members of the array, in any order (image files of any format, disks or volumes):")));
  fList = new QListWidget;
  fList->setObjectName(QStringLiteral("Raid_Members"));
  fList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  layout->addWidget(fList, 1);

  auto* file_row = new QHBoxLayout;
  auto* add_files = new QPushButton(QStringLiteral("Add &image files..."));
  connect(add_files, &QPushButton::clicked, this, &TRaidMembersDialog::Add_Image_Files);
  file_row->addWidget(add_files);
  auto* remove = new QPushButton(QStringLiteral("&Remove"));
  connect(remove, &QPushButton::clicked, this, &TRaidMembersDialog::Remove_Selected);
  file_row->addWidget(remove);
  file_row->addStretch(1);
  layout->addLayout(file_row);

  auto* drive_row = new QHBoxLayout;
  fDrives = new QComboBox;
  fDrives->setObjectName(QStringLiteral("Raid_Drives"));
  for (TLowLevelDrive* drive : Drives)
    fDrives->addItem(QString::fromStdString(Drive_Item_Text(*drive)),
                     QVariant::fromValue(reinterpret_cast<quintptr>(drive)));
  auto* add_drive = new QPushButton(QStringLiteral("Add &disk or volume"));
  add_drive->setEnabled(fDrives->count() > 0);
  connect(add_drive, &QPushButton::clicked, this, &TRaidMembersDialog::Add_Chosen_Drive);
  drive_row->addWidget(fDrives, 1);
  drive_row->addWidget(add_drive);
  layout->addLayout(drive_row);

  auto* form = new QFormLayout;
  fCount = new QSpinBox;
  fCount->setObjectName(QStringLiteral("Raid_Disk_Count"));
  fCount->setRange(0, kMaxDisks);
  // The minimum, 0, stands for the number of members chosen, and accept skips the size check for
  // it.
  fCount->setSpecialValueText(QStringLiteral("as chosen"));
  form->addRow(QStringLiteral("Disks in the array (with missing ones):"), fCount);
  fLevel = new QComboBox;
  fLevel->setObjectName(QStringLiteral("Raid_Level"));
  for (const TLevelItem& item : kLevels)
    fLevel->addItem(QString::fromLatin1(item.Caption), static_cast<int>(item.Level));
  form->addRow(QStringLiteral("Level:"), fLevel);
  layout->addLayout(form);

  auto* buttons = new QDialogButtonBox;
  buttons->addButton(QStringLiteral("&Detect"), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &TRaidMembersDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TRaidMembersDialog::reject);
  layout->addWidget(buttons);
  resize(560, 360);
}

bool TRaidMembersDialog::Add_Member(const TRaidMemberEntry& Entry) {
  // Names are compared exactly, so adding the same path or drive name a second time changes
  // nothing and returns false.
  for (const TRaidMemberEntry& m : fMembers)
    if (m.Name == Entry.Name) return false;
  fMembers.push_back(Entry);
  fList->addItem(QString::fromStdString(Entry.Name));
  return true;
}

void TRaidMembersDialog::Add_Image_Files() {
  TFileDialogRequest request;
  request.Title = "Select the member images...";
  request.Filter = Image_File_Filter();
  request.MustExist = true;
  request.MultiSelect = true;
  std::vector<std::string> files;
  // A cancelled file dialog adds nothing.
  if (!User_Interaction().File_Dialog_Multi(request, files)) return;
  // Full paths: the virtual image names its members so that it opens from any folder.
  for (const std::string& file : files) Add_Member({Full_Path(file), nullptr});
}

void TRaidMembersDialog::Add_Chosen_Drive() {
  if (fDrives->currentIndex() < 0) return;
  auto* drive = reinterpret_cast<TLowLevelDrive*>(fDrives->currentData().value<quintptr>());
  // A drive member is named by its drive-letter text without the colon, which is also the name
  // checked for duplicates.
  if (drive != nullptr) Add_Member({drive->Info_Drive_Letter_Without_Colon(), drive});
}

void TRaidMembersDialog::Remove_Selected() {
  // Rows are walked from the end so that erasing one does not shift the rows still to be checked;
  // the same index removes the matching member because both lists are in step.
  for (int row = fList->count() - 1; row >= 0; --row)
    if (fList->item(row)->isSelected()) {
      delete fList->takeItem(row);
      fMembers.erase(fMembers.begin() + row);
    }
}

TRaidMembersChoice TRaidMembersDialog::Choice() const {
  TRaidMembersChoice choice;
  choice.Members = fMembers;
  // 0 when the count was left at "as chosen".
  choice.MemberCount = fCount->value();
  choice.Level = static_cast<TRaidLevel>(fLevel->currentData().toInt());
  return choice;
}

void TRaidMembersDialog::accept() {
  if (fMembers.empty()) {
    Show_Message(kNoMember, TMsgDlgType::mtWarning, mbOK);
    return;
  }
  // Example: three members with a count of 2 is refused, while 0 or any count from 3 upward
  // passes.
  if (fCount->value() != 0 && fCount->value() < static_cast<int>(fMembers.size())) {
    Show_Message(kTooFewDisks, TMsgDlgType::mtWarning, mbOK);
    return;
  }
  QDialog::accept();
}

}  // namespace quarvel
