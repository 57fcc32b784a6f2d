// The last stop of an error nobody handled: every command and event handler of the window runs
// guarded, and what escapes it is shown here in a plain error box — unless the error dialog
// already showed it on its way up. A silent abort ends its operation and is never shown.
#pragma once

#include <exception>
#include <utility>

namespace quarvel {

// Shows Error's message in the standard error box unless the error handler already reported
// it, then clears the already-shown flag.
void Show_Unhandled_Exception(std::exception_ptr Error);

// Shows Error once the event loop is free again: for places such as paint events, where a
// modal box must not open.
void Post_Unhandled_Exception(std::exception_ptr Error);

// The already-shown flag belongs to the error on its way up from the handler that reported
// it. A handler that reported an error and then went on must not leave the flag to silence
// the next, unrelated error: each guarded run starts with a clear flag and gives the one it
// found back when it ends.
class TGuardedRun {
 public:
  TGuardedRun();
  ~TGuardedRun();
  TGuardedRun(const TGuardedRun&) = delete;
  TGuardedRun& operator=(const TGuardedRun&) = delete;

 private:
  bool fSaved;
};

// Runs Body; an exception that escapes it goes to Show_Unhandled_Exception. True when Body
// ran to its end.
template <class F>
bool Run_Guarded(F&& Body) {
  TGuardedRun run;
  try {
    std::forward<F>(Body)();
    return true;
  } catch (...) {
    Show_Unhandled_Exception(std::current_exception());
    return false;
  }
}

}  // namespace quarvel
