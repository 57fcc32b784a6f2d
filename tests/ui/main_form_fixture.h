// The main window on real image files: a rig that builds images, starts the window on them
// with the Qt dialogs installed, and reaches into its labels, actions and map.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "drive/drive_class.h"
#include "drive/drive_list.h"
#include "engine/pb_hdl.h"
#include "engine/sector_statistics.h"
#include "fixtures/sector_builder.h"
#include "fixtures/test_files.h"
#include "foundation/settings_store.h"
#include "foundation/user_interaction.h"
#include "ui/main_form.h"
#include "ui/map_paint_box.h"
#include "ui/qt_user_interaction.h"

namespace quarvel::test {

// Sector of the test image that holds the start of a FAT directory.
inline constexpr int64_t kDirSector = 10;

// An image of Sectors sectors: bytes that differ from sector to sector, all-zero sectors from
// 20 to 29, and a FAT directory start at kDirSector.
inline std::vector<uint8_t> Test_Image(int64_t Sectors) {
  std::vector<uint8_t> bytes = testing::Pattern(static_cast<size_t>(Sectors) * kSectorSize, 7);
  // Runs of one byte value give each sector its own mean and a low entropy.
  for (int64_t s = 30; s < Sectors; s += 3)
    std::memset(bytes.data() + s * kSectorSize, static_cast<int>(s % 251), kSectorSize);
  std::memset(bytes.data() + 20 * kSectorSize, 0, 10 * kSectorSize);
  const auto dir = testing::Dir_Sector(
      {testing::Dot_Entry(), testing::DotDot_Entry(), testing::FatEntry{}.Bytes()});
  std::copy(dir.begin(), dir.end(), bytes.begin() + kDirSector * kSectorSize);
  return bytes;
}

class MainFormTest : public ::testing::Test {
 protected:
  MainFormTest() {
    // Only the drives a test makes: never the disks of the machine running it.
    fSavedDisks = Set_Drive_Class_Creator(dcBiosDrive, {});
    fSavedVolumes = Set_Drive_Class_Creator(dcLogicalDisk, {});
    Set_Settings_Store(&Store);
    Set_User_Interaction(&Ui);
  }
  ~MainFormTest() override {
    Form.reset();
    Set_User_Interaction(nullptr);
    Set_Settings_Store(nullptr);
    Set_Drive_Class_Creator(dcBiosDrive, fSavedDisks);
    Set_Drive_Class_Creator(dcLogicalDisk, fSavedVolumes);
  }

  // Writes the test image of Sectors sectors under Name and returns its path.
  std::string Image(const std::string& Name, int64_t Sectors) {
    const std::string path = Folder / Name;
    testing::Write_File(path, Test_Image(Sectors));
    return path;
  }

  // Starts the window with Args and lets it come up; with an image among the arguments it
  // has taken that drive by the time this returns. The window is small unless Args size it:
  // every point of the map is a sector evaluated.
  void Start(std::vector<std::string> Args) {
    // The first switch counts: these only size windows whose test does not.
    Args.insert(Args.end(), {"-width:480", "-height:360"});
    Form = std::make_unique<Tmainform>(std::move(Args));
    Form->show();
    Settle();
  }

  // Runs queued events until nothing is left for a moment.
  static void Settle(int Ms = 60) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < Ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }

  QLabel* Label(const char* Name) const {
    auto* label = Form->findChild<QLabel*>(QString::fromLatin1(Name));
    EXPECT_NE(label, nullptr) << Name;
    return label;
  }
  std::string Text(const char* Name) const { return Label(Name)->text().toStdString(); }
  QAction* Act(const char* Name) const {
    QAction* action = Form->Action(Name);
    EXPECT_NE(action, nullptr) << Name;
    return action;
  }
  TPbHdl& Map() const { return Form->Get_PbHdl(); }

  // The top-left pixel of the point that shows Sector in normal mode.
  QPoint Pixel_Of(int64_t Sector) const {
    const int64_t W = Map().Scaled_Width();
    const int scale = Map().Get_Scale();
    const int64_t row = Sector / W - Map().TopLeft_Point() / W;
    return QPoint(static_cast<int>(Sector % W * scale), static_cast<int>(row * scale));
  }

  void Mouse(QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Held) {
    QWidget* box = Form->Map_Box();
    QMouseEvent event(Type, QPointF(At), QPointF(box->mapToGlobal(At)), Button, Held,
                      Qt::NoModifier);
    QApplication::sendEvent(box, &event);
  }
  void Hover(int64_t Sector) {
    Mouse(QEvent::MouseMove, Pixel_Of(Sector), Qt::NoButton, Qt::NoButton);
  }

  testing::TTempFolder Folder;
  TMemorySettingsStore Store;
  TQtUserInteraction Ui;
  std::unique_ptr<Tmainform> Form;

 private:
  TDriveCreator fSavedDisks;
  TDriveCreator fSavedVolumes;
};

}  // namespace quarvel::test
