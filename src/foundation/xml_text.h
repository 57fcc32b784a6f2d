// Finding and cutting elements in XML text held in memory, without a document library: how the
// lists take their fields apart when they are read from text. Positions are 1-based, 0 means
// none. The helpers work on the raw text: they resolve no entities.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel {

// Searches "<" + Name from position Pos + 1 and repeats after each hit until the character
// after the name is a space or ">". Pos becomes the position of that "<", or 0.
void Find_Tag(std::string_view Text, std::string_view Name, int& Pos);

// The content of the first element called Name, nested elements of the same name skipping one
// end tag each. Default for an empty content, a missing element or a missing end tag.
std::string Tag_Content(std::string_view Text, std::string_view Name, std::string_view Default);

// As Tag_Content with an empty default; the element, from its "<" through its end tag, is also
// deleted from Text. When it cannot be matched (no such element, or no end tag), Text becomes
// empty.
std::string Extract_Tag(std::string& Text, std::string_view Name);

// The text outside the child elements: the first element of each name met is extracted in turn
// until no "<" is left; empty when an element cannot be matched.
std::string Own_Text(std::string_view Text);

// The attributes of the first "<" + Name (the character after the name is not checked), as
// they stand: Names and Values are cleared and receive the pairs in order. True when at least
// one pair was found.
bool Tag_Attributes(std::string_view Text, std::string_view Name, std::vector<std::string>& Names,
                    std::vector<std::string>& Values);

// The 64-bit array in the element called Name ("length", then an items element); empty when
// Text is empty or the content is empty or "NIL". Malformed content raises ENotifyException
// naming the element.
void Tag_Int64_Array(std::string_view Text, std::string_view Name, std::vector<int64_t>& Arr);

}  // namespace quarvel
