/*
 * Names the application and its organization, and runs every event delivery through Run_Guarded.
 */
#include "ui/quarvel_application.h"

#include "ui/application_exception.h"

namespace quarvel {

TQuarvelApplication::TQuarvelApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Quarvel"));
  setOrganizationName(QStringLiteral("Velden Software"));
}

bool TQuarvelApplication::notify(QObject* receiver, QEvent* event) {
  bool result = false;
  // If the delivery does not return normally, result stays false and notify reports false.
  Run_Guarded([&] { result = QApplication::notify(receiver, event); });
  return result;
}

}  // namespace quarvel
