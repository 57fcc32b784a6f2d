/*
 * Raises every list fault as EListError, its message formatted with one number.
 */
#include "foundation/slot_list.h"

#include "foundation/exceptions.h"
#include "foundation/format.h"

namespace quarvel {

void List_Error(std::string_view Msg, int64_t Data) {
  throw EListError(Format(Msg, {Data}));
}

}  // namespace quarvel
