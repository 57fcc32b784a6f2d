/*
 * Wraps pugixml elements for the generic field readers. Each helper builds a temporary
 * TXmlNodeSource over Node and delegates to it, so parsing, defaults and failure messages match
 * those for elements held as text.
 */
#include "foundation/xml_element.h"

#include "foundation/xml_list_source.h"

namespace quarvel {

pugi::xml_node Xml_Node(const pugi::xml_node& Node, const std::string& Name) {
  return Node.child(Name.c_str());
}

std::string Xml_Read_String(const pugi::xml_node& Node, const std::string& Name,
                            const std::string& Default) {
  return Read_String(TXmlNodeSource(Node), Name, Default);
}

int32_t Xml_Read_Int(const pugi::xml_node& Node, const std::string& Name, int32_t Default) {
  return Read_Int(TXmlNodeSource(Node), Name, Default);
}

bool Xml_Read_Bool(const pugi::xml_node& Node, const std::string& Name, bool Default) {
  return Read_Bool(TXmlNodeSource(Node), Name, Default);
}

std::string Xml_Read_Attribute(const pugi::xml_node& Node, const std::string& Name,
                               const std::string& AttrName, const std::string& Default) {
  return Read_Attribute(TXmlNodeSource(Node), Name, AttrName, Default);
}

void Xml_Read_Int64_Array(const pugi::xml_node& Node, const std::string& Name,
                          std::vector<int64_t>& Arr) {
  // Arr is replaced by the result, never appended to, and a failing read throws before Arr is
  // touched.
  Arr = Read_Int64_Array(TXmlNodeSource(Node), Name);
}

}  // namespace quarvel
