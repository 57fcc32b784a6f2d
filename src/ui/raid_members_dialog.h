// "Open RAID members": the member images, disks or volumes of an array whose geometry is to be
// found, in any order, with the number of disks the array had (when members are missing) and
// its level when known. OK without a member, or with fewer disks than members, says why and
// keeps the dialog open.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "raid/raid_candidate.h"
#include "ui/raid_member_set.h"

class QComboBox;
class QListWidget;
class QSpinBox;

namespace quarvel {

struct TRaidMembersChoice {
  std::vector<TRaidMemberEntry> Members;
  // Disks in the array, missing ones included; 0: as many as members are chosen.
  int MemberCount = 0;
  TRaidLevel Level = TRaidLevel::Auto;
};

class TRaidMembersDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr const char* kNoMember =
      "Choose the members of the array first: image files, disks or volumes.";
  static constexpr const char* kTooFewDisks =
      "The array cannot have fewer disks than the members chosen. Choose a larger number of "
      "disks, or \"as chosen\".";

  // Drives: the disks and volumes offered besides files (not owned; they must outlive the
  // dialog's choice).
  TRaidMembersDialog(QWidget* parent, const std::vector<TLowLevelDrive*>& Drives);

  // Adds a member unless it is there already; false when it was.
  bool Add_Member(const TRaidMemberEntry& Entry);
  // The file dialog for image files; every file chosen becomes a member.
  void Add_Image_Files();
  // The disk or volume shown in the drive box becomes a member.
  void Add_Chosen_Drive();
  void Remove_Selected();

  TRaidMembersChoice Choice() const;

  QListWidget* Member_List() const { return fList; }
  QComboBox* Drive_Box() const { return fDrives; }
  QSpinBox* Count_Box() const { return fCount; }
  QComboBox* Level_Box() const { return fLevel; }

  void accept() override;

 private:
  std::vector<TRaidMemberEntry> fMembers;
  QListWidget* fList = nullptr;
  QComboBox* fDrives = nullptr;
  QSpinBox* fCount = nullptr;
  QComboBox* fLevel = nullptr;
};

}  // namespace quarvel
