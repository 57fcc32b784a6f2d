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

// True when Error is the very exception the error dialog reported.
bool Reported(const std::exception_ptr& Error) {
  return Error && Error == Error_Already_Shown();
}

}  // namespace

void Show_Unhandled_Exception(std::exception_ptr Error) {
  const bool shown = Reported(Error);
  Set_Error_Already_Shown(nullptr);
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
  // Whether the error dialog reported it is known now; by the time the box could open, the
  // guarded run it came from has given the mark back.
  if (Reported(Error)) {
    Set_Error_Already_Shown(nullptr);
    return;
  }
  QTimer::singleShot(0, QCoreApplication::instance(), [Error] { Show_Unhandled_Exception(Error); });
}

TGuardedRun::TGuardedRun() : fSaved(Error_Already_Shown()) {
  Set_Error_Already_Shown(nullptr);
}

TGuardedRun::~TGuardedRun() {
  Set_Error_Already_Shown(fSaved);
}

}  // namespace quarvel
