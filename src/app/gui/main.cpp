// quarvel, the desktop program: the main window over the Qt versions of the core's seams.
#include <string>
#include <vector>

#include "foundation/settings_store.h"
#include "foundation/text_measure.h"
#include "foundation/user_interaction.h"
#include "ui/main_form.h"
#include "ui/qt_settings_store.h"
#include "ui/qt_text_measure.h"
#include "ui/qt_user_interaction.h"
#include "ui/quarvel_application.h"

int main(int argc, char** argv) {
  quarvel::TQuarvelApplication app(argc, argv);
  // Qt has taken its own options out of argv by now.
  const std::vector<std::string> args(argv + 1, argv + argc);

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
    result = app.exec();
  }
  quarvel::Set_Text_Measure(nullptr);
  quarvel::Set_Settings_Store(nullptr);
  quarvel::Set_User_Interaction(nullptr);
  return result;
}
