// quarvel, the desktop program: the main window over the Qt versions of the core's seams.
//
// "--screenshot FILE" (also "-screenshot:FILE") saves a picture of the window as PNG once it
// has come up and painted, then ends the program: for checks on a virtual display and for the
// picture in the documentation.
#include <QPixmap>
#include <QTimer>
#include <string>
#include <vector>

#include "foundation/command_line.h"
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

}  // namespace

int main(int argc, char** argv) {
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

  int result = 0;
  {
    quarvel::Tmainform form(args);
    form.show();
    if (screenshot) {
      QTimer::singleShot(kScreenshotDelayMs, &app, [&] {
        const bool saved =
            !screenshot->empty() && form.grab().save(QString::fromStdString(*screenshot), "PNG");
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
