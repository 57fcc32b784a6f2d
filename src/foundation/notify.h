// Raising the program's own detected errors.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "foundation/format.h"

namespace quarvel {

[[noreturn]] void Raise_Notify(const std::string& msg);
[[noreturn]] void Raise_Notify_Fmt(std::string_view fmt, std::initializer_list<TFormatArg> args);

}  // namespace quarvel
