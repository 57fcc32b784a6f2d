/*
 * Both functions throw ENotifyException; the second builds its message with Format from fmt and
 * args.
 */
#include "foundation/notify.h"

#include "foundation/exceptions.h"

namespace quarvel {

void Raise_Notify(const std::string& msg) {
  throw ENotifyException(msg);
}

void Raise_Notify_Fmt(std::string_view fmt, std::initializer_list<TFormatArg> args) {
  throw ENotifyException(Format(fmt, args));
}

}  // namespace quarvel
