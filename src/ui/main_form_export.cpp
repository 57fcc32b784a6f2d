// The main window's exports: the map picture with its caption strip, the series of the visible
// cells and the XOR analysis. The files are made by the same code the command line uses; here
// are only the dialogs around it.
#include <QApplication>
#include <QDateTime>
#include <string>

#include "drive/low_level_drive.h"
#include "engine/map_export.h"
#include "engine/pb_hdl.h"
#include "foundation/output_file.h"
#include "foundation/user_interaction.h"
#include "picture/map_picture.h"
#include "picture/png_writer.h"
#include "ui/main_form.h"
#include "ui/qt_map_surface.h"

namespace quarvel {

namespace {

// The two exports share one dialog; false on Cancel.
bool Ask_Export_File(std::string& File) {
  TFileDialogRequest request;
  request.Save = true;
  request.Title = "Export visible series";
  request.DefaultExt = "TXT";
  request.FileName = "Untitled";
  request.Filter = "Text file (*.TXT)|*.TXT|All files (*.*)|*.*";
  return User_Interaction().File_Dialog(request, File);
}

// The hourglass while an export runs; it lets no events run, so the window is still meanwhile.
class TWaitCursor {
 public:
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace

void Tmainform::Action_SaveImageExecute() {
  Guarded([this] {
    // A miniature being painted lets commands run meanwhile; its picture is not finished.
    if (PbHdl->Is_Painting()) {
      User_Interaction().Beep();
      return;
    }
    // The picture as it is now, before a dialog over the map could change anything.
    const QImage picture =
        Map_Picture(*PbHdl, fSurface->Paintbox_Color(), QDateTime::currentDateTime());
    if (picture.isNull()) return;  // nothing has been painted for a drive yet
    const TLowLevelDrive& drive = *PbHdl->Get_Drive();
    TFileDialogRequest request;
    request.Save = true;
    request.Title = "Save image";
    request.DefaultExt = "png";
    request.FileName = Default_Picture_Name(drive);
    request.Filter = "PNG picture (*.png)|*.png|All files (*.*)|*.*";
    std::string file;
    if (!User_Interaction().File_Dialog(request, file)) return;
    TWaitCursor busy;
    Write_Png(picture, file, TProtectedFiles(drive.Source_Files()));
  });
}

void Tmainform::Action_ExportSeriesExecute() {
  Guarded([this] {
    if (PbHdl->Get_Drive() == nullptr) return;
    std::string file;
    if (!Ask_Export_File(file)) return;
    TWaitCursor busy;
    Export_Series(*PbHdl, file);
  });
}

void Tmainform::Action_ExportXORAnalysisExecute() {
  Guarded([this] {
    if (PbHdl->Get_Drive() == nullptr) return;
    std::string file;
    if (!Ask_Export_File(file)) return;
    TWaitCursor busy;
    Export_Xor_Analysis(*PbHdl, fXorRandom, file);
  });
}

}  // namespace quarvel
