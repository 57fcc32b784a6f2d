// The main window's Tools commands outside the map: the options dialog and the external
// explorers started at the sector last under the mouse.
#include <QCursor>
#include <QLabel>

#include "drive/low_level_drive.h"
#include "engine/pb_hdl.h"
#include "foundation/program_options.h"
#include "fs/volume_descs.h"
#include "ui/f_option.h"
#include "ui/fathomer_launch.h"
#include "ui/main_form.h"

namespace quarvel {

void Tmainform::Action_OptionsExecute() {
  Guarded([this] { Show_Options(true, this); });
}

void Tmainform::Launch_Fathomer(bool ReturnMouse) {
  Guarded([this] {
    if (Drive == nullptr) return;
    Run_Fathomer_Launch(Plan_Fathomer_Launch(Program_Options(), VolDescs.get(),
                                             Drive->Info_Drive_Letter(), LastSector,
                                             PbHdl->Get_View(), Label_Value->text().toStdString()));
  });
  // Back to where the context menu opened, whether or not anything was started.
  if (ReturnMouse) QCursor::setPos(MousePos);
}

}  // namespace quarvel
