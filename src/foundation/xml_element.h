// Reading fields from an element of a document parsed by the document library (pugixml). Each
// helper looks up the first child element called Name; a missing Node or child gives the
// default. Text that is there but malformed (a number that is none or out of range, a boolean
// that is none) raises ENotifyException "XML element <path>: <what>".
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace quarvel {

// That child, or an empty node.
pugi::xml_node Xml_Node(const pugi::xml_node& Node, const std::string& Name);
// The child's text.
std::string Xml_Read_String(const pugi::xml_node& Node, const std::string& Name,
                            const std::string& Default);
// The child's text as a signed 32-bit number: hexadecimal when the child has the attribute
// encoding="HEX", decimal otherwise.
int32_t Xml_Read_Int(const pugi::xml_node& Node, const std::string& Name, int32_t Default);
// "True", "T", "Yes", "Y", "1" / "False", "F", "No", "N", "0" in any letter case.
bool Xml_Read_Bool(const pugi::xml_node& Node, const std::string& Name, bool Default);
// An attribute of the child; the default when the child lacks it.
std::string Xml_Read_Attribute(const pugi::xml_node& Node, const std::string& Name,
                               const std::string& AttrName, const std::string& Default);
// The 64-bit array form in the child; empty when it is missing or "NIL" in any letter case.
void Xml_Read_Int64_Array(const pugi::xml_node& Node, const std::string& Name,
                          std::vector<int64_t>& Arr);

}  // namespace quarvel
