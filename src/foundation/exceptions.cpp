/*
 * Captures raw return addresses when an exception is built and names them only on demand. The
 * constructor stores the frames from Capture_Frames. The first Stack() call turns them into text
 * through backtrace_symbols and Describe_Frame and caches the result, so later calls reuse it.
 */
#include "foundation/exceptions.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <cstdlib>
#include <memory>

namespace quarvel {

namespace {

constexpr int kMaxFrames = 64;
// Frames of the capture itself and of the exception constructors are not worth showing.
constexpr int kSkippedFrames = 2;

// backtrace_symbols gives "module(mangled+0x1f) [0xaddr]"; show the demangled name instead.
std::string Describe_Frame(const char* symbol) {
  std::string text(symbol);
  const auto open = text.find('(');
  const auto plus = text.find('+', open == std::string::npos ? 0 : open);
  // A frame that cannot be parsed, or one without a symbol before '+', is shown as the library
  // gave it.
  if (open == std::string::npos || plus == std::string::npos || plus <= open + 1) return text;
  const std::string mangled = text.substr(open + 1, plus - open - 1);
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status), std::free);
  if (status != 0 || !demangled) return text;
  const auto close = text.find(')', plus);
  const std::string offset =
      close == std::string::npos ? std::string() : text.substr(plus, close - plus);
  const auto slash = text.rfind('/', open);
  const std::string module = text.substr(slash == std::string::npos ? 0 : slash + 1,
                                         open - (slash == std::string::npos ? 0 : slash + 1));
  // "/usr/lib/libx.so(_Z3foov+0x1f) [0x..]" becomes "libx.so!foo()+0x1f".
  return module + "!" + demangled.get() + offset;
}

std::vector<void*> Capture_Frames() {
  void* frames[kMaxFrames];
  const int count = backtrace(frames, kMaxFrames);
  // With two frames or fewer there is nothing past the skipped ones, so no stack is recorded.
  if (count <= kSkippedFrames) return {};
  return std::vector<void*>(frames + kSkippedFrames, frames + count);
}

}  // namespace

Exception::Exception(std::string message)
    : fMessage(std::move(message)), fFrames(Capture_Frames()) {}

Exception::~Exception() = default;

const std::vector<std::string>& Exception::Stack() const {
  if (fNamed) return fStack;
  // Set before naming, so a failed backtrace_symbols is not retried and leaves the stack empty.
  fNamed = true;
  if (fFrames.empty()) return fStack;
  const int count = static_cast<int>(fFrames.size());
  std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(fFrames.data(), count),
                                                  std::free);
  if (!symbols) return fStack;
  fStack.reserve(fFrames.size());
  for (int i = 0; i < count; ++i) fStack.push_back(Describe_Frame(symbols.get()[i]));
  return fStack;
}

void Assertion_Failure(const std::string& message, const char* unit, int line) {
  throw EAssertionFailed(message + " (" + unit + ", line " + std::to_string(line) + ")");
}

}  // namespace quarvel
