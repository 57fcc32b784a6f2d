// A long run behind the wait window that lets events run: the main window is disabled for its
// length, so no other command starts meanwhile, and comes back with the wait window gone
// however the run ends.
#pragma once

#include "foundation/user_interaction.h"

namespace quarvel {

class TWaitRunGuard {
 public:
  explicit TWaitRunGuard(TUserInteraction& ui) : fUi(ui) { fUi.Enable_Main_Window(false); }
  ~TWaitRunGuard() {
    fUi.Enable_Main_Window(true);
    fUi.Hide_Wait();
  }
  TWaitRunGuard(const TWaitRunGuard&) = delete;
  TWaitRunGuard& operator=(const TWaitRunGuard&) = delete;

 private:
  TUserInteraction& fUi;
};

}  // namespace quarvel
