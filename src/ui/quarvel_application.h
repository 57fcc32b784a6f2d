// The desktop program's application object: an error that escapes any event handler ends up
// in the same error box as one escaping a command of the window, instead of ending the program.
#pragma once

#include <QApplication>

namespace quarvel {

class TQuarvelApplication : public QApplication {
  Q_OBJECT
 public:
  TQuarvelApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace quarvel
