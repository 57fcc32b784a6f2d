/*
 * Time_Elapsed compares a replaceable millisecond clock with one file-level timestamp.
 * Escape_Pressed polls the user-interaction object for Escape, processes events until the key is
 * released, beeps and can ask the user to confirm.
 */
#include "foundation/progress.h"

#include <chrono>
#include <optional>
#include <thread>

#include "foundation/user_interaction.h"

namespace quarvel {

namespace {

// The clock and the timestamp below are program-wide and are read and set without any lock.
TTickSource tick_source = &Steady_Ms;
std::optional<int64_t> last_elapsed;

}  // namespace

int64_t Steady_Ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool Time_Elapsed(int64_t ms) {
  const int64_t now = tick_source();
  // The comparison is strict. With ms = 100, a call 100 ms after the last true result returns
  // false, and a call at 101 ms returns true.
  if (last_elapsed && now - *last_elapsed <= ms) return false;
  last_elapsed = now;
  return true;
}

void Set_Tick_Source(TTickSource source) {
  // Forgetting the timestamp makes the next Time_Elapsed return true, since the old value came
  // from a different clock.
  tick_source = source ? source : &Steady_Ms;
  last_elapsed.reset();
}

bool Escape_Pressed(const std::string& Question, bool Ask) {
  TUserInteraction& ui = User_Interaction();
  if (!ui.Escape_Down()) return false;
  // The key state only changes while events are processed; waiting without them would never end.
  while (ui.Escape_Down()) {
    ui.Process_Messages();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ui.Process_Messages();
  ui.Beep();
  if (!Ask) return true;
  TMessageRequest request;
  request.Caption = "Confirm";
  request.Msg = Question + "Do you want to cancel?";
  request.Kind = TMsgDlgType::mtConfirmation;
  request.Buttons = mbYes | mbNo;
  // Any answer other than Yes or No, such as closing the box, shows the question again.
  for (;;) {
    const int answer = ui.Message_Box(request);
    if (answer == mrYes) return true;
    if (answer == mrNo) return false;
  }
}

}  // namespace quarvel
