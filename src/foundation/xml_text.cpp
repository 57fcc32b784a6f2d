#include "foundation/xml_text.h"

#include "foundation/xml_list_source.h"

namespace quarvel {

namespace {

// 0-based offset of the first "<" + Name followed by a space or ">", searching From..Limit
// (the "<" must lie before Limit); npos when there is none.
size_t Find_Start(std::string_view Text, std::string_view Name, size_t From, size_t Limit) {
  for (size_t p = Text.find('<', From); p < Limit; p = Text.find('<', p + 1)) {
    if (Text.substr(p + 1, Name.size()) != Name) continue;
    const size_t after = p + 1 + Name.size();
    if (after < Text.size() && (Text[after] == ' ' || Text[after] == '>')) return p;
  }
  return std::string_view::npos;
}

struct TElementSpan {
  size_t Start = std::string_view::npos;  // the "<" of the start tag
  size_t Content = 0;                     // first byte of the content
  size_t End = 0;                         // the "<" of the end tag
  bool Found() const { return Start != std::string_view::npos; }
};

// The first element called Name from From on, or none when it or its end tag is missing.
// Each nested start tag of the same name before the end tag found so far moves the end on to
// the next end tag. Searches for nested starts stop at that end tag, so the cost stays linear
// in the element's length.
TElementSpan Find_Element(std::string_view Text, std::string_view Name, size_t From) {
  TElementSpan span;
  const size_t start = Find_Start(Text, Name, From, Text.size());
  if (start == std::string_view::npos) return span;
  const std::string close = "</" + std::string(Name) + ">";
  size_t end = Text.find(close, start + 1);
  size_t next = start;
  for (;;) {
    if (end == std::string_view::npos) return span;
    next = Find_Start(Text, Name, next + 1, end);
    if (next == std::string_view::npos) break;
    end = Text.find(close, end + 1);
  }
  const size_t gt = Text.find('>', start + Name.size() + 1);
  if (gt == std::string_view::npos || gt >= end) return span;
  span.Start = start;
  span.Content = gt + 1;
  span.End = end;
  return span;
}

}  // namespace

void Find_Tag(std::string_view Text, std::string_view Name, int& Pos) {
  const size_t from = Pos > 0 ? static_cast<size_t>(Pos) : 0;
  const size_t p = Find_Start(Text, Name, from, Text.size());
  Pos = p == std::string_view::npos ? 0 : static_cast<int>(p + 1);
}

std::string Tag_Content(std::string_view Text, std::string_view Name, std::string_view Default) {
  const TElementSpan span = Find_Element(Text, Name, 0);
  if (!span.Found() || span.End == span.Content) return std::string(Default);
  return std::string(Text.substr(span.Content, span.End - span.Content));
}

std::string Extract_Tag(std::string& Text, std::string_view Name) {
  const TElementSpan span = Find_Element(Text, Name, 0);
  if (!span.Found()) {
    Text.clear();
    return {};
  }
  std::string content = Text.substr(span.Content, span.End - span.Content);
  Text.erase(span.Start, span.End + Name.size() + 3 - span.Start);
  return content;
}

std::string Own_Text(std::string_view Text) {
  // The element extracted in each step is the one starting at the first "<" left, so the text
  // is walked once instead of being cut again and again.
  std::string own;
  size_t from = 0;
  for (size_t lt = Text.find('<'); lt != std::string_view::npos; lt = Text.find('<', from)) {
    own += Text.substr(from, lt - from);
    const size_t name_end = Text.find_first_of(" >", lt + 1);
    if (name_end == std::string_view::npos) return {};
    const std::string_view name = Text.substr(lt + 1, name_end - lt - 1);
    const TElementSpan span = Find_Element(Text, name, lt);
    if (!span.Found() || span.Start != lt) return {};
    from = span.End + name.size() + 3;
  }
  own += Text.substr(from);
  return own;
}

bool Tag_Attributes(std::string_view Text, std::string_view Name, std::vector<std::string>& Names,
                    std::vector<std::string>& Values) {
  Names.clear();
  Values.clear();
  const size_t start = Text.find("<" + std::string(Name));
  if (start == std::string_view::npos) return false;
  const size_t from = start + 1 + Name.size();
  const size_t gt = Text.find('>', from);
  if (gt == std::string_view::npos) return false;
  int state = 0;
  std::string name;
  std::string value;
  for (const char c : Text.substr(from, gt - from)) {
    switch (state) {
      case 0:
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_') {
          name.assign(1, c);
          state = 1;
        }
        break;
      case 1:
        if (c == ' ' || c == '=')
          state = 2;
        else
          name += c;
        break;
      case 2:
        if (c == '"') {
          value.clear();
          state = 3;
        }
        break;
      default:
        if (c == '"') {
          Names.push_back(name);
          Values.push_back(value);
          state = 0;
        } else {
          value += c;
        }
    }
  }
  return !Names.empty();
}

void Tag_Int64_Array(std::string_view Text, std::string_view Name, std::vector<int64_t>& Arr) {
  Arr.clear();
  if (Text.empty()) return;
  Arr = Read_Int64_Array(TXmlTextSource(Text), std::string(Name));
}

}  // namespace quarvel
