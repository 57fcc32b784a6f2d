/*
 * Builds a string of XML-like elements from alternating tag and value records. Each record's kind
 * is checked and the value turned into text before its element is appended.
 */
#include "foundation/make_tags.h"

#include "foundation/exceptions.h"
#include "foundation/notify.h"

namespace quarvel {

std::string Make_Tags(std::initializer_list<TVarRec> Items, std::string_view Separator) {
  Assert(Items.size() % 2 == 0, "Make_Tags: odd number of items", "make_tags", __LINE__);
  std::string out;
  for (auto it = Items.begin(); it != Items.end(); it += 2) {
    const TVarRec& tag = it[0];
    const TVarRec& value = it[1];
    if (!tag.Is_String())
      Raise_Notify("Make_Tags: invalid tag VType in TVarRec: " + std::to_string(tag.VType));
    std::string text;
    if (value.Is_Integer())
      text = std::to_string(value.As_Int64());
    else if (value.VType == TVarRec::vtBoolean)
      text = value.As_Bool() ? "True" : "False";
    else if (value.Is_String())
      text = value.As_Utf8();
    else
      Raise_Notify("Make_Tags: invalid value VType in TVarRec: " + std::to_string(value.VType));
    const std::string t = tag.As_Utf8();
    // The separator goes only between elements, so a single pair gives no separator.
    if (it != Items.begin()) out += Separator;
    out += '<';
    out += t;
    out += '>';
    out += text;
    out += "</";
    // The closing name stops at the first space: the tag "item id=3" closes as "</item>". A tag
    // without a space closes in full.
    out += std::string_view(t).substr(0, t.find(' '));
    out += '>';
  }
  return out;
}

}  // namespace quarvel
