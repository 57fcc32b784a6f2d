// The main window's map events: the mouse over the map, the context menu, scrolling and
// resizing.
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <algorithm>

#include "drive/low_level_drive.h"
#include "engine/colors.h"
#include "engine/pb_hdl.h"
#include "engine/view_value_text.h"
#include "foundation/user_interaction.h"
#include "fs/volume_descs.h"
#include "ui/f_drvvi.h"
#include "ui/hint_window.h"
#include "ui/main_form.h"
#include "ui/map_paint_box.h"
#include "ui/map_scroll_bar.h"

namespace quarvel {

namespace {

// Where the distance hint stands relative to the mouse pointer.
const QPoint kHintOffset(10, -20);

}  // namespace

bool Tmainform::Show_Value_Of(int64_t Sector) {
  TColors* colors = PbHdl->Get_Colors();
  if (Sector == -1 || Drive == nullptr || Sector >= Drive->Total_Sectors() ||
      Sector > kLastMapSector || colors == nullptr)
    return false;
  fShownSector = Sector;
  Label_Sector->setText(QString::number(Sector));
  const std::string value =
      View_Value_Text(PbHdl->Get_View(), colors->Get_Item(Sector, PbHdl->Get_View()));
  // A data-type value above every band leaves the label as it was.
  if (!value.empty()) Label_Value->setText(QString::fromStdString(value));
  return true;
}

void Tmainform::Clear_Value_Labels() {
  fShownSector = -1;
  Label_Sector->setText(QStringLiteral("n/a"));
  Label_Value->setText(QStringLiteral("n/a"));
}

void Tmainform::PaintBox1MouseMove(int X, int Y, bool LeftHeld) {
  Guarded([&] {
    LastSector = PbHdl->XY_to_Sector(X, Y);
    if (LeftHeld) {
      f_hint->move(PaintBox1->mapToGlobal(QPoint(X, Y)) + kHintOffset);
      f_hint->SetText(std::to_string(LastSector - DistantSector));
    }
    if (VolDescs) {
      Label_Volume->setText(QString::fromStdString(VolDescs->Get_Info(LastSector)));
      Label_Region->setText(QString::fromStdString(VolDescs->Get_Region(LastSector)));
    }
    if (Show_Value_Of(LastSector)) Hot_Track(LastSector);
    // Letting queued events run here would deliver the next mouse move inside this one, and
    // so on while the mouse keeps moving: only the outermost move does it.
    if (!fInMouseMove) {
      fInMouseMove = true;
      struct TLeave {
        bool& flag;
        ~TLeave() { flag = false; }
      } leave{fInMouseMove};
      User_Interaction().Process_Messages();
    }
    // The viewer follows the hovered sector, its first row four rows below the top.
    const int64_t hovered = PbHdl->XY_to_Sector(X, Y);
    if (PbHdl->Get_Drive() != nullptr && hovered != -1) {
      const int64_t first = PbHdl->Get_PointOffset();
      const int64_t last =
          std::min(first + PbHdl->Get_PointsCount(), PbHdl->Get_Drive()->Total_Sectors() - 1);
      LastSector = std::clamp(LastSector, first, std::max(first, last));
      SectorViewer->Set_Position(LastSector, 0, true);
      SectorViewer->Invalidate_Grids();
    }
  });
}

void Tmainform::PaintBox1MouseDown(int X, int Y) {
  Guarded([&] {
    DistantSector = PbHdl->XY_to_Sector(X, Y);
    f_hint->move(PaintBox1->mapToGlobal(QPoint(X, Y)) + kHintOffset);
    f_hint->SetText("0");
    f_hint->show();
  });
}

void Tmainform::PaintBox1MouseUp(int, int) {
  Guarded([this] { f_hint->hide(); });
}

void Tmainform::PopupMenu1Popup(const QPoint& Pos) {
  Guarded([&] {
    MousePos = QCursor::pos();
    PopupMenu1->popup(PaintBox1->mapToGlobal(Pos));
  });
}

void Tmainform::ScrollBar1Scroll(bool Final) {
  // While a gesture lasts the map stays as it is; its end paints once. The event loop keeps
  // running meanwhile, so nothing has to be let through here.
  if (Final) Request_Repaint();
}

void Tmainform::Panel_ClientClientResize() {
  Guarded([this] { PbHdl->Adjust_Scrollbar(); });
  Request_Repaint();
}

void Tmainform::Request_Repaint() {
  if (fRepaintQueued) return;
  fRepaintQueued = true;
  QTimer::singleShot(0, this, [this] {
    fRepaintQueued = false;
    // The map holds still while the scroll bar is dragged; the gesture's end paints.
    if (ScrollBar1->In_Gesture()) return;
    Guarded([this] {
      PbHdl->Adjust_Scrollbar();
      PbHdl->Repaint();
    });
  });
}

}  // namespace quarvel
