// Escaping of texts written into XML and the reverse for texts read without a document
// library. Both work on UTF-8 byte strings and leave every other byte as it is.
#pragma once

#include <string>
#include <string_view>

namespace quarvel {

// Each double quote as "&quot;", "&" as "&amp;", each apostrophe as "&apos;", "<" as "&lt;" and
// ">" as "&gt;". A text without any of the five comes back unchanged.
std::string Xml_Escape(std::string_view S);

// The five entities above and character references ("&#13;", "&#x20AC;") replaced by what they
// stand for; anything else that starts with "&", as the document library does, stays as it is.
std::string Xml_Unescape(std::string_view S);

}  // namespace quarvel
