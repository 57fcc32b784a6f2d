// Pacing and cancelling of long loops on the GUI thread: refresh progress at most every so many
// milliseconds, and let the user stop the loop with the Escape key.
#pragma once

#include <cstdint>
#include <string>

namespace quarvel {

// True, and remembers now, when more than ms milliseconds passed since it last returned true.
// One program-wide timestamp; the first call returns true.
bool Time_Elapsed(int64_t ms);

// Milliseconds of a steady clock. Tests install their own clock; nullptr restores the steady
// clock. Installing a clock also forgets the timestamp of Time_Elapsed.
using TTickSource = int64_t (*)();
void Set_Tick_Source(TTickSource source);
// The steady clock itself, for whoever times a run of its own.
int64_t Steady_Ms();

// False unless Escape is down while the program has the focus. Then waits for the key's release,
// lets pending events run and beeps; without Ask the result is true, with Ask the user is asked
// Question + "Do you want to cancel?" until the answer is Yes (true) or No (false).
bool Escape_Pressed(const std::string& Question, bool Ask);

}  // namespace quarvel
