// Arbitrary bytes as an XML state file for the pull reader, and as the XML form of a list read
// through the text helpers and through the document library. Every failure must be the readers'
// own clear error; a list that does load must write itself out and read back unchanged.
#include <sys/mman.h>
#include <unistd.h>

#include <pugixml.hpp>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/binary_text.h"
#include "foundation/exceptions.h"
#include "foundation/list64.h"
#include "foundation/xml_element.h"
#include "foundation/xml_reader.h"
#include "foundation/xml_text.h"

namespace {

using namespace quarvel;

void Check(bool condition) {
  if (!condition) std::abort();
}

std::vector<int64_t> Values(const TList64& list) {
  std::vector<int64_t> values;
  for (int i = 0; i < list.Count(); ++i) values.push_back(list.GetInt64(i));
  return values;
}

// A list that loaded writes itself out in two encodings and reads back the same.
void Round_Trip(const TList2& list) {
  for (const char* encoding : {"STRING", "CBASE64"}) {
    const auto back = TList2::CreateFromXmlText(list.ToXml(encoding, ","));
    Check(back && back->Count() == list.Count() && back->Capacity() == list.Capacity());
    for (int i = 0; i < list.Count(); ++i) Check(back->Get(i) == list.Get(i));
  }
}

void Round_Trip(const TList64& list) {
  for (const char* encoding : {"HEX", "BASE64"}) {
    std::string xml;
    try {
      xml = list.ToXml(encoding, ";");
    } catch (const ENotifyException&) {
      return;  // a name the form cannot carry (a zero byte)
    }
    const auto back = TList64::CreateFromXmlText(xml);
    Check(back && Values(*back) == Values(list) && back->Name == list.Name &&
          back->fSorted == list.fSorted);
  }
}

template <class TList>
void Lists_From(const std::string& text, const pugi::xml_node& root) {
  try {
    if (auto list = TList::CreateFromXmlText(text)) Round_Trip(*list);
  } catch (const ENotifyException&) {
  }
  try {
    if (auto list = TList::CreateFromXml(root)) Round_Trip(*list);
  } catch (const ENotifyException&) {
  }
}

// The pull reader over the bytes as a file: every tag, values of start tags, and a walk over
// the children of the first element.
void Read_File(const std::string& text) {
  const int fd = memfd_create("fuzz_xml", 0);
  if (fd < 0) return;
  if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    close(fd);
    return;
  }
  const std::string name = "/proc/self/fd/" + std::to_string(fd);
  const TXmlReaderLimits limits{512, 2048, 32};
  try {
    TXmlReader reader(name, limits);
    std::string t, attr, value;
    int tags = 0;
    for (int flags; (flags = reader.GetTag(t, attr)) & TXmlReader::kWhole; ++tags) {
      if ((flags & TXmlReader::kStart) && tags % 2 == 1) reader.GetValue(value);
    }
  } catch (const ENotifyException&) {
  }
  try {
    TXmlReader reader(name, limits);
    std::string t, attr, value;
    int flags = 0;
    while ((flags = reader.GetTag(t, attr)) & TXmlReader::kWhole)
      if (flags & TXmlReader::kStart) break;
    const std::string path = reader.CurrentPath();
    if (!path.empty())
      while (reader.NextTag(path, t, attr, value)) {
      }
  } catch (const ENotifyException&) {
  }
  close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Read_File(text);

  pugi::xml_document doc;
  doc.load_buffer(text.data(), text.size());
  const pugi::xml_node root = doc.document_element();
  Lists_From<TList2>(text, root);
  Lists_From<TList64>(text, root);
  try {
    std::vector<int64_t> arr;
    Xml_Read_Int64_Array(root, "arr64", arr);
    Tag_Int64_Array(text, "arr64", arr);
  } catch (const ENotifyException&) {
  }

  std::string cut = text;
  Extract_Tag(cut, "items");
  Own_Text(text);
  std::vector<std::string> names, values;
  Tag_Attributes(text, "items", names, values);
  Check(names.size() == values.size());

  std::vector<uint8_t> dest(256, 0xEE);
  for (const char* encoding : {"BASE64", "CBASE64"}) {
    const int64_t n = Text_To_Binary(encoding, text, dest.data(), dest.size());
    Check(n <= static_cast<int64_t>(dest.size()));
  }
  return 0;
}
