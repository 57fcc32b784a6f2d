// The last stop of an error nobody handled: every command and event handler of the window runs
// guarded, and what escapes it is shown here in a plain error box — unless the error dialog
// already showed it on its way up. A silent abort ends its operation and is never shown.
#pragma once

#include <exception>
#include <utility>

namespace quarvel {

// Shows Error's message in the standard error box unless it is the very exception the error
// handler already reported, then clears that mark.
void Show_Unhandled_Exception(std::exception_ptr Error);

// Shows Error once the event loop is free again: for places such as paint events, where a
// modal box must not open. An error the error handler reported is not shown again.
void Post_Unhandled_Exception(std::exception_ptr Error);

// The already-shown mark belongs to the error on its way up from the handler that reported it.
// Each guarded run starts without one and gives the one it found back when it ends, so a mark
// left by a nested run's reported error does not outlive it.
class TGuardedRun {
 public:
  TGuardedRun();
  ~TGuardedRun();
  TGuardedRun(const TGuardedRun&) = delete;
  TGuardedRun& operator=(const TGuardedRun&) = delete;

 private:
  std::exception_ptr fSaved;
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
