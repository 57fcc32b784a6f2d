// The main window's commands: choosing a drive, zoom, views and miniature, evaluating the whole
// drive, and saving and loading the cached values.
#include <QAction>
#include <QLabel>

#include "drive/drive_list.h"
#include "drive/low_level_drive.h"
#include "drive/recent_images.h"
#include "engine/pb_hdl.h"
#include "engine/sector_statistics.h"
#include "foundation/messages.h"
#include "foundation/user_interaction.h"
#include "fs/retrieve_boot_sectors.h"
#include "image/img_file_drive.h"
#include "ui/f_drvvi.h"
#include "ui/main_form.h"
#include "ui/map_paint_box.h"
#include "ui/map_work_surface.h"
#include "ui/select_drive.h"

namespace quarvel {

namespace {

const char* const kDataFilter = "Quarvel Data (*.QVD)|*.QVD|All files (*.*)|*.*";
constexpr uint32_t kAllViews = (1u << kViewCount) - 1;

}  // namespace

void Tmainform::Action_SelectDriveExecute(bool FromUI) {
  Guarded([&] {
    TLowLevelDrive* chosen = f_select_drive->Select_Drive(DList.get(), Drive);
    if (chosen == nullptr) return;
    Take_Drive(chosen, FromUI);
  });
}

void Tmainform::Take_Drive(TLowLevelDrive* Chosen, bool FromUI) {
  Guarded([&] {
    if (Chosen == nullptr) return;
    // A drive without sectors (a file shorter than one) is reported once and not shown: the
    // window stays on the drive it shows.
    if (!Check_Drive_Has_Sectors(*Chosen)) return;
    TLowLevelDrive* const previous = Drive;
    const QString previous_label = Label_CurrentDrive->text();
    const bool was_miniature = Action_Snapshot->isChecked();
    bool taken = false;
    // Whatever stops the change — the 2 TB question answered Cancel or an error — the window
    // goes back to the drive the map still shows, so labels, map and volumes belong together.
    struct TRestore {
      Tmainform& f;
      TLowLevelDrive* previous;
      const QString& label;
      bool miniature;
      const bool& taken;
      ~TRestore() {
        if (taken) return;
        f.Drive = previous;
        f.Label_CurrentDrive->setText(label);
        if (!miniature || f.PbHdl->Get_Drive() == nullptr) return;
        // Runs while an error may be on its way up: a second one must not escape here.
        try {
          f.Action_Snapshot->setChecked(f.PbHdl->Switch_To_Snapshot());
        } catch (...) {
          f.Action_Snapshot->setChecked(false);
        }
      }
    } restore{*this, previous, previous_label, was_miniature, taken};

    Action_Snapshot->setChecked(false);
    if (PbHdl->Is_Snapshot()) {
      // Back to normal mode without painting the old drive once more: the new one paints next,
      // and a declined drive brings the miniature back.
      TPbHdl::TUpdateScope quiet(*PbHdl);
      PbHdl->Switch_To_Normal();
    }
    Drive = nullptr;
    if (FromUI) {
      PaintBox1->update();
      User_Interaction().Process_Messages();
    }
    Drive = Chosen;
    Label_CurrentDrive->setText(QString::fromStdString(Drive->Info_For_Treeview() + " (" +
                                                       Drive->Info_Sectors() + " sectors)"));
    User_Interaction().Process_Messages();
    if (!PbHdl->Set_Drive(Drive)) return;
    taken = true;
    if (Is_Image_Kind(Chosen->DriveKind()))
      Remember_Recent_Image(Chosen->Info_Drive_Letter_Without_Colon());
    SectorViewer->show();
    SectorViewer->Set_Drive(Drive);
    SectorViewer->Set_Position_Hex(0, 0, true);
    // Nothing of the new drive has been hovered yet.
    Clear_Value_Labels();
    Label_Volume->setText(QStringLiteral("n/a"));
    Label_Region->setText(QStringLiteral("n/a"));
    Retrieve_Boot_Sectors();
    fWork->Drive_Changed();
  });
}

void Tmainform::Retrieve_Boot_Sectors() {
  // Taken whatever comes back: descriptions kept from the previous drive would name its volumes
  // over this drive's sectors.
  VolDescs = quarvel::Retrieve_Boot_Sectors(*Drive, Drive->Get_Part_List_BootSectors(),
                                            Shared_Drive_List());
}

void Tmainform::Action_ZoomInExecute() {
  Guarded([this] { PbHdl->Set_Scale(PbHdl->Get_Scale() + 1); });
}

void Tmainform::Action_ZoomOutExecute() {
  Guarded([this] { PbHdl->Set_Scale(PbHdl->Get_Scale() - 1); });
}

void Tmainform::Action_View_Execute(QAction* Sender) {
  Guarded([&] {
    if (Sender == nullptr) return;
    Sender->setChecked(true);
    PbHdl->Set_View(Sender->data().toInt());
    Set_View_Label();
    // The value shown is the sector's value in this view, not the one before.
    if (fShownSector != -1) {
      Label_Value->setText(QStringLiteral("n/a"));
      Show_Value_Of(fShownSector);
    }
  });
}

void Tmainform::Set_View_Label() {
  Label_ViewName->setText(QString::fromStdString(PbHdl->View_Info() + ":"));
}

void Tmainform::Action_SnapshotExecute() {
  Guarded([this] {
    if (!Action_Snapshot->isChecked()) {
      PbHdl->Switch_To_Normal();
    } else if (!PbHdl->Switch_To_Snapshot()) {
      Action_Snapshot->setChecked(false);
    }
  });
}

void Tmainform::Action_ReadDriveExecute() {
  Guarded([this] {
    const int answer = Show_Message(
        "Do you want to analyze the entire drive for the current view or for all views?",
        TMsgDlgType::mtConfirmation, mbYes | mbAll | mbCancel);
    uint32_t views = 0;
    if (answer == mrYes)
      views = 1u << PbHdl->Get_View();
    else if (answer == mrAll)
      views = kAllViews;
    else
      return;
    PbHdl->Analyze_Whole_Drive(views);
    fWork->Evaluation_Ended();
  });
}

void Tmainform::Action_SaveExecute() {
  Guarded([this] {
    TFileDialogRequest request;
    request.Save = true;
    request.Title = "Save Quarvel Data to...";
    request.DefaultExt = "QVD";
    request.FileName = "Untitled";
    request.Filter = kDataFilter;
    std::string file;
    if (!User_Interaction().File_Dialog(request, file)) return;
    PbHdl->Save_Data(file);
  });
}

void Tmainform::Action_LoadExecute() {
  Guarded([this] {
    TPbHdl::TUpdateScope updating(*PbHdl);
    // The viewer holds still while the values load, whatever way this ends.
    struct TViewerUpdate {
      Tf_fdrvvi& Viewer;
      explicit TViewerUpdate(Tf_fdrvvi& V) : Viewer(V) { Viewer.Begin_Update(); }
      ~TViewerUpdate() { Viewer.End_Update(); }
    } viewer_updating(*SectorViewer);
    if (Drive == nullptr) Action_SelectDriveExecute(false);
    if (Drive == nullptr) return;
    TFileDialogRequest request;
    request.Title = "Load Quarvel Data...";
    request.DefaultExt = "QVD";
    request.Filter = kDataFilter;
    request.MustExist = true;
    std::string file;
    if (!User_Interaction().File_Dialog(request, file)) return;
    PbHdl->Load_Data(file);
  });
  // The map was held still while the values changed under it.
  Request_Repaint();
  SectorViewer->Invalidate_Grids();
}

}  // namespace quarvel
