#include "ui/application_exception.h"

#include <QCoreApplication>
#include <QTimer>
#include <string>

#include "foundation/error_handler.h"
#include "foundation/exceptions.h"
#include "foundation/messages.h"

namespace quarvel {

namespace {

void Show_Error_Box(const std::string& Msg) {
  // The box itself must not become the next unhandled error.
  try {
    Show_Message(Msg, TMsgDlgType::mtError, mbOK, "", mbOK);
  } catch (...) {
  }
}

}  // namespace

void Show_Unhandled_Exception(std::exception_ptr Error) {
  const bool shown = Error_Already_Shown();
  Set_Error_Already_Shown(false);
  if (!Error) return;
  try {
    std::rethrow_exception(Error);
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    if (!shown) Show_Error_Box(e.what());
  } catch (...) {
    if (!shown) Show_Error_Box("Unknown error");
  }
}

void Post_Unhandled_Exception(std::exception_ptr Error) {
  QTimer::singleShot(0, QCoreApplication::instance(), [Error] { Show_Unhandled_Exception(Error); });
}

TGuardedRun::TGuardedRun() : fSaved(Error_Already_Shown()) {
  Set_Error_Already_Shown(false);
}

TGuardedRun::~TGuardedRun() {
  Set_Error_Already_Shown(fSaved);
}

}  // namespace quarvel
