// "Open RAID members...": the members chosen, the array's geometry found behind the wait
// window (Escape stops), the candidates offered with their evidence, and the one chosen opened
// as a virtual image built from its document in memory; the document can be saved as well.
#include <QAction>
#include <map>

#include "drive/drive_class.h"
#include "drive/drive_list.h"
#include "engine/pb_hdl.h"
#include "foundation/full_path.h"
#include "foundation/messages.h"
#include "foundation/progress.h"
#include "foundation/staged_output_file.h"
#include "foundation/user_interaction.h"
#include "foundation/wait_run_guard.h"
#include "image/scheduled_drive.h"
#include "raid/raid_detector.h"
#include "raid/raid_vim_writer.h"
#include "ui/main_form.h"
#include "ui/raid_candidates_dialog.h"
#include "ui/raid_member_set.h"
#include "ui/raid_members_dialog.h"

namespace quarvel {

namespace {

TRaidReport Detect(const TRaidMemberSet& Members, const TRaidMembersChoice& Choice) {
  TUserInteraction& ui = User_Interaction();
  TRaidOptions options;
  options.MemberCount = Choice.MemberCount;
  options.Level = Choice.Level;
  options.Progress = [&ui](const std::string& Stage, int Percent) {
    ui.Show_Wait(Stage, Percent, -1);
    return !Escape_Pressed("", true);
  };
  // The main window stays disabled while the detection lets events run.
  TWaitRunGuard run(ui);
  // A member count or level that cannot describe the members is raised here, as an error
  // the window reports.
  TRaidDetector detector(Members.Drives(), options);
  return detector.Detect();
}

std::string No_Geometry_Text(const TRaidReport& Report) {
  std::string text = "No RAID geometry could be formed from these members.";
  for (const std::string& note : Report.Notes) text += "\n" + note;
  return text;
}

// Writes the candidate's document to a file the user chooses; a member, a device or a FIFO is
// never written to. The file's full path, "" when the user cancelled.
std::string Save_Vim(const TRaidMemberSet& Members, const TRaidCandidate& Candidate,
                     const TLowLevelDrive* Shown) {
  TFileDialogRequest request;
  request.Save = true;
  request.Title = "Save the virtual image as...";
  request.FileName = Members.Default_Vim_Path(Candidate);
  request.DefaultExt = "vim";
  request.Filter = "Virtual images (*.vim)|*.vim|All files (*.*)|*.*";
  std::string file;
  if (!User_Interaction().File_Dialog(request, file)) return {};
  const std::string text = Raid_Vim_Text(Candidate, Members.Names());
  TStagedOutputFile out(
      file, Members.Protected(Shown ? Shown->Source_Files() : std::vector<std::string>{}));
  out.Write(text.data(), text.size());
  out.Commit();
  return Full_Path(file);
}

// The disks of the window's list and the volumes of this machine: the drives a member can be
// besides an image file.
std::vector<TLowLevelDrive*> Member_Drives(const TDriveList& Disks) {
  std::vector<TLowLevelDrive*> drives;
  for (int i = 0; i < Disks.Count(); ++i)
    if (TLowLevelDrive* d = Disks.Get(i); d != nullptr && d->DriveKind() == 0) drives.push_back(d);
  // The list the virtual image finds its members in: a volume named there is the same volume.
  TDriveList& shared = Shared_Drive_List();
  shared.Load_Default(Drive_Class(dcLogicalDisk));
  for (int i = 0; i < shared.Count(); ++i)
    if (TLowLevelDrive* d = shared.Get(i); d != nullptr && d->DriveKind() == 1) drives.push_back(d);
  return drives;
}

}  // namespace

void Tmainform::Action_OpenRaidExecute() {
  Guarded([this] {
    TRaidMembersDialog members_dialog(this, Member_Drives(*DList));
    if (members_dialog.exec() != QDialog::Accepted) return;
    const TRaidMembersChoice choice = members_dialog.Choice();

    TRaidMemberSet members;
    if (const std::string refused = members.Open(choice.Members); !refused.empty()) {
      Show_Message("The member \"" + refused +
                       "\" cannot be opened as a drive, so the detection does not start.",
                   TMsgDlgType::mtError, mbOK);
      return;
    }
    const TRaidReport report = Detect(members, choice);
    if (report.Cancelled) return;
    if (report.Candidates.empty()) {
      Show_Message(No_Geometry_Text(report), TMsgDlgType::mtWarning, mbOK);
      return;
    }

    std::map<const TRaidCandidate*, std::string> saved;
    TRaidCandidatesDialog candidates_dialog(this, report, [&](const TRaidCandidate& Candidate) {
      Run_Guarded([&] {
        const std::string file = Save_Vim(members, Candidate, PbHdl->Get_Drive());
        if (!file.empty()) saved[&Candidate] = file;
      });
    });
    if (candidates_dialog.exec() != QDialog::Accepted || candidates_dialog.Chosen() < 0) return;
    const TRaidCandidate& chosen =
        report.Candidates[static_cast<size_t>(candidates_dialog.Chosen())];
    // Built from the document in memory: nothing is written unless the user saves it. A saved
    // candidate goes by its file's name, which the recent images keep; another by the name it
    // would be saved as, which no file has yet.
    const auto file = saved.find(&chosen);
    auto drive = TScheduledDrive::Create_From_String(
        file != saved.end() ? file->second : members.Default_Vim_Path(chosen),
        Raid_Vim_Text(chosen, members.Names()));
    // A document that does not open has told the user why.
    if (!drive->Is_Open()) return;
    TLowLevelDrive* opened = drive.get();
    DList->Add(std::move(drive));
    Take_Drive(opened, true);
  });
}

}  // namespace quarvel
