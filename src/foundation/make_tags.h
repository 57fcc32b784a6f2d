// Make_Tags: the text of simple XML elements made from (tag, value) pairs, the way the lists
// write their fields.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "foundation/var_rec.h"

namespace quarvel {

// Items alternate tag and value. Each pair gives "<" tag ">" value "</" name ">", where the
// name is the tag up to its first space (a tag may carry attributes); Separator goes between
// pairs. A tag is a string; a value an integer (decimal), a boolean ("True"/"False") or a
// string, written as it is: values are not escaped. Other kinds raise ENotifyException
// "Make_Tags: invalid tag VType in TVarRec: " / "Make_Tags: invalid value VType in TVarRec: "
// and the kind's number; an odd number of items is a programming error.
std::string Make_Tags(std::initializer_list<TVarRec> Items, std::string_view Separator);

}  // namespace quarvel
