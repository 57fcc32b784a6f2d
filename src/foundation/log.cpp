/*
 * Every logged line passes through one process-wide state held under a mutex. Write_Log cuts text
 * into lines, and Log_Line strips the divert prefix from a line, keeps a copy of such lines, then
 * hands the line to the installed sink if there is one. Set_Log_Sink replaces the sink under the
 * same lock, so a line is never handed to a sink that is only partly replaced.
 */
#include "foundation/log.h"

#include <mutex>
#include <string_view>

namespace quarvel {

namespace {

constexpr std::string_view kDivertPrefix = "!divert!";

struct LogState {
  // Drives read by several workers log their read errors from those threads.
  std::mutex lock;
  std::function<void(const std::string&)> sink;
  std::vector<std::string> diverted;
};

// A function-local static is built on first use, whatever order the statics of other files are
// initialised in.
LogState& State() {
  static LogState state;
  return state;
}

void Log_Line(std::string line) {
  LogState& state = State();
  const std::lock_guard hold(state.lock);
  // The prefix is removed before the list and the sink see the line, so both get the same text.
  if (line.starts_with(kDivertPrefix)) {
    line.erase(0, kDivertPrefix.size());
    state.diverted.push_back(line);
  }
  if (state.sink) state.sink(line);
}

}  // namespace

void Write_Log(const std::string& text) {
  size_t start = 0;
  while (true) {
    const size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      Log_Line(text.substr(start));
      return;
    }
    Log_Line(text.substr(start, end - start));
    // A CR followed directly by LF is one break: "a\r\nb" logs "a" and "b", with no empty line
    // between them.
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    // A break at the very end adds no empty line, so "a\n" logs only "a". An empty text still logs
    // one empty line, because find_first_of finds no break in it.
    if (start >= text.size()) return;
  }
}

void Set_Log_Sink(std::function<void(const std::string& line)> sink) {
  LogState& state = State();
  const std::lock_guard hold(state.lock);
  state.sink = std::move(sink);
}

const std::vector<std::string>& Diverted_Log_Lines() {
  return State().diverted;
}

}  // namespace quarvel
