// quarvel, the desktop program: the main window over the Qt versions of the core's seams.
//
// "--screenshot FILE" (also "-screenshot:FILE") saves a picture of the window as PNG once it
// has come up and painted, then ends the program: for checks on a virtual display and for the
// picture in the documentation. "--help" and "--version" print and end before a window or a
// display is needed.
#include <QFile>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "drive/low_level_drive.h"
#include "foundation/command_line.h"
#include "foundation/output_file.h"
#include "foundation/program_options.h"
#include "foundation/settings_store.h"
#include "foundation/text_measure.h"
#include "foundation/user_interaction.h"
#include "image/image_drive_classes.h"
#include "ui/main_form.h"
#include "ui/qt_settings_store.h"
#include "ui/qt_text_measure.h"
#include "ui/qt_user_interaction.h"
#include "ui/quarvel_application.h"

namespace {

// How long the window has to come up, take its drive and paint before the picture is taken.
constexpr int kScreenshotDelayMs = 1500;

constexpr const char* kUsage =
    "usage: quarvel [IMAGE ...] [-width W] [-height H] [-multiimgsize BYTES]\n"
    "\n"
    "Shows a drive as a map of per-sector values. The image files named are opened and the\n"
    "last one is shown; without one the drive dialog opens.\n"
    "\n"
    "  -width W, -height H    size of the window (also -width:W, /width W)\n"
    "  -multiimgsize BYTES    size of the fragment files of split images\n"
    "  --screenshot FILE      save a picture of the window once it has painted, then exit\n"
    "  --help                 this text\n"
    "  --version              the program's name and version\n";

// Answers --help and --version before anything needs a display; true when one was given.
bool Answer_Information_Switch(int argc, char** argv, int& Result) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* text = arg == "--help" || arg == "-h" ? kUsage
                       : arg == "--version"           ? quarvel::Tmainform::kCaption
                                                      : nullptr;
    if (text == nullptr) continue;
    std::printf("%s%s", text, arg == "--version" ? "\n" : "");
    Result = std::fflush(stdout) == 0 ? 0 : 1;
    return true;
  }
  return false;
}

// The window's picture as PNG, written through the output guard like every file the program
// writes: never onto a device, a FIFO or the drive shown. False, with the reason on stderr,
// when it cannot be saved.
bool Save_Screenshot(quarvel::Tmainform& Form, const std::string& FileName) {
  try {
    const quarvel::TLowLevelDrive* drive = Form.Get_Drive();
    quarvel::TOutputFile output(
        FileName,
        quarvel::TProtectedFiles(drive ? drive->Source_Files() : std::vector<std::string>{}));
    QFile file;
    if (!file.open(output.Handle(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle) ||
        !Form.grab().save(&file, "PNG") || !file.flush()) {
      std::fprintf(stderr, "quarvel: cannot write '%s': %s\n", FileName.c_str(),
                   file.errorString().toStdString().c_str());
      return false;
    }
    file.close();
    output.Close();
    return true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quarvel: %s\n", e.what());
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (int result = 0; Answer_Information_Switch(argc, argv, result)) return result;
  quarvel::Register_Image_Drive_Classes();
  quarvel::TQuarvelApplication app(argc, argv);
  // Qt has taken its own options out of argv by now.
  std::vector<std::string> args(argv + 1, argv + argc);
  const auto screenshot = quarvel::Take_Switch(args, "screenshot");

  quarvel::TQtUserInteraction interaction;
  quarvel::TQtSettingsStore settings;
  quarvel::TQtTextMeasure measure;
  quarvel::Set_User_Interaction(&interaction);
  quarvel::Set_Settings_Store(&settings);
  quarvel::Set_Text_Measure(&measure);
  quarvel::Read_Options();

  int result = 0;
  {
    quarvel::Tmainform form(args);
    form.show();
    if (screenshot) {
      QTimer::singleShot(kScreenshotDelayMs, &app, [&] {
        const bool saved = !screenshot->empty() && Save_Screenshot(form, *screenshot);
        QCoreApplication::exit(saved ? 0 : 1);
      });
    }
    result = app.exec();
  }
  quarvel::Set_Text_Measure(nullptr);
  quarvel::Set_Settings_Store(nullptr);
  quarvel::Set_User_Interaction(nullptr);
  return result;
}
