/*
 * Converts info markup to plain text and lays out label/value tables. Strip_Markup chains small
 * passes: breaks become CR LF, then hidden sections go, then all remaining tags. Info_To_Text
 * splits the text at "<br>" and takes the widest label colon over all lines as the common column.
 * It hands each line and that column to Align_Line, which strips, trims and pads it. Layout_Table
 * measures each column's widest cell with Text_Width and places cells either with indent tags or
 * with spaces measured in the same font.
 */
#include "foundation/info_markup.h"

#include <algorithm>

#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/text_parse.h"
#include "foundation/utf8_text.h"

namespace quarvel {

namespace {

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether text at i starts with tag (given in upper case), ignoring letter case.
bool Starts_With_Ignoring_Case(std::string_view text, size_t i, std::string_view tag) {
  // The size check comes first because text.size() - i is unsigned; Upper folds only ASCII
  // letters.
  if (text.size() - i < tag.size()) return false;
  for (size_t k = 0; k < tag.size(); ++k)
    if (Upper(text[i + k]) != tag[k]) return false;
  return true;
}

std::string Replace_Breaks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<' && (Starts_With_Ignoring_Case(text, i, "<BR>") ||
                           Starts_With_Ignoring_Case(text, i, "<HR>"))) {
      out += "\r\n";
      // Together with the loop's ++i, this skips the whole four-character tag.
      i += 3;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// Removes every open ... close section; an opening tag without its closing tag stays.
std::string Remove_Sections(std::string_view text, std::string_view open, std::string_view close) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  for (;;) {
    // The search is case-sensitive, which is why Strip_Markup runs it once per letter case;
    // "a<z>b</z>c<z>d" gives "ac<z>d".
    const size_t start = text.find(open, i);
    const size_t end = start == text.npos ? text.npos : text.find(close, start + open.size());
    if (end == text.npos) break;
    out.append(text.substr(i, start - i));
    i = end + close.size();
  }
  out.append(text.substr(i));
  return out;
}

std::string Remove_Tags(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  for (;;) {
    // A '<' with no later '>' ends the scan, and it stays in the text together with everything
    // after it.
    const size_t start = text.find('<', i);
    const size_t end = start == text.npos ? text.npos : text.find('>', start + 1);
    if (end == text.npos) break;
    out.append(text.substr(i, start - i));
    i = end + 1;
  }
  out.append(text.substr(i));
  return out;
}

// Splits at "<br>" in any letter case.
std::vector<std::string_view> Split_At_Breaks(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '<' && Starts_With_Ignoring_Case(text, i, "<BR>")) {
      // The views point into text, which must outlive them. Text ending in "<br>" yields a final
      // empty line, and empty text yields one empty line.
      lines.push_back(text.substr(start, i - start));
      start = i + 4;
      i += 3;
    }
  }
  lines.push_back(text.substr(start));
  return lines;
}

// 1-based character position of the first ":" in text, 0 when there is none.
int Colon_Column(std::string_view text) {
  const size_t colon = text.find(':');
  // "Size: 5 GB" has its colon at index 4, giving column 5.
  return colon == text.npos ? 0 : Code_Point_Count(text.substr(0, colon)) + 1;
}

std::string Align_Line(std::string_view line, int column) {
  const std::string stripped = Strip_Markup(line);
  // Headings marked <isep> and lines without a colon are only left-trimmed, not aligned; so is
  // every line when column is 0.
  const int c = line.find("<isep>") != line.npos ? 0 : Colon_Column(stripped);
  if (column == 0 || c == 0) return Trim_Left_Spaces(stripped);
  const size_t colon = stripped.find(':');
  const std::string_view label = std::string_view(stripped).substr(0, colon);
  // A label longer than column - 1 characters is cut to that length. With column 7, "Size: 5 GB"
  // becomes "Size:", brought to the column by Pad_Right, then "5 GB".
  std::string out(label.substr(0, Code_Point_Offset(label, column - 1)));
  out += ':';
  out = Pad_Right(out, column);
  out += Trim_Left_Spaces(std::string_view(stripped).substr(colon + 1));
  return out;
}

}  // namespace

void Add_Table_Row(TDetailTable& A, std::initializer_list<std::string_view> Strings) {
  // Each view is copied into a string of the table.
  for (const std::string_view s : Strings) A.emplace_back(s);
}

std::string Indent_Tag(int X) {
  return Format("<ind x=\"%d\">", {X});
}

std::string Layout_Table(bool Html, const std::string& FontName, int FontSize,
                         const std::vector<std::string>& Values, int Indent, int Columns, int Gap) {
  // Columns must be positive before it is used as the divisor in i % columns.
  Assert(Columns > 0, "Layout_Table: no columns", "info_markup", __LINE__);
  const size_t columns = static_cast<size_t>(Columns);
  const std::string gap = Spaces(Gap);
  std::vector<int> widths(columns, 0);
  for (size_t i = 0; i < Values.size(); ++i) {
    int& w = widths[i % columns];
    // Cell i belongs to column i mod Columns. A column's width is its widest cell plus the gap,
    // measured after markup is stripped.
    w = std::max(w, Text_Width(Strip_Markup(Values[i] + gap), FontName, FontSize));
  }

  std::string out;
  // The last row may be short; count limits it to the cells that are left.
  for (size_t row = 0; row * columns < Values.size(); ++row) {
    if (row > 0) out += Html ? "<br>" : "\r\n";
    const size_t first = row * columns;
    const size_t count = std::min(columns, Values.size() - first);
    std::string line;
    if (Html && Indent > 0) line += Indent_Tag(Indent);
    int right_edge = 0;
    for (size_t j = 0; j < count; ++j) {
      const std::string& cell = Values[first + j];
      // right_edge sums the widths of columns 0 to j. With Indent 10 and widths 40 and 60, the
      // second column starts at the indent tag for x = 50.
      right_edge += widths[j];
      const bool last = j + 1 == columns;
      if (Html) {
        // The next column starts where all columns so far end, however wide its own cells are.
        line += cell;
        if (!last) line += Indent_Tag(Indent + right_edge);
      } else {
        line += cell;
        // The last cell of a row gets no trailing padding.
        if (last || j + 1 == count) continue;
        // Pad until the text reaches this column's right edge. A measure that gives spaces no
        // width must not keep us here forever.
        int width = Text_Width(Strip_Markup(line), FontName, FontSize);
        while (width < right_edge) {
          line.push_back(' ');
          const int wider = Text_Width(Strip_Markup(line), FontName, FontSize);
          if (wider <= width) break;
          width = wider;
        }
      }
    }
    out += line;
  }
  return out;
}

std::string Strip_Markup(std::string_view Text) {
  // Breaks become CR LF before Remove_Tags could drop them, and hidden sections go before the
  // other tags so their content goes too.
  std::string text = Replace_Breaks(Text);
  text = Remove_Sections(text, "<z>", "</z>");
  text = Remove_Sections(text, "<Z>", "</Z>");
  return Remove_Tags(text);
}

std::string Info_To_Text(std::string_view Text, int MinCol, int MaxCol) {
  const std::vector<std::string_view> lines = Split_At_Breaks(Text);
  int column = 0;
  for (const std::string_view line : lines)
    if (line.find("<isep>") == line.npos)
      column = std::max(column, Colon_Column(Strip_Markup(line)));
  // MaxCol is applied after MinCol, so it wins when the two conflict.
  if (MinCol >= 0) column = std::max(column, MinCol);
  if (MaxCol >= 0) column = std::min(column, MaxCol);

  std::string out;
  int indent = 0;
  for (const std::string_view line : lines) {
    // A <tab> indents its own line, while a </tab> takes effect only from the next line, so a
    // group's closing line is still indented.
    indent += 2 * Count_Of("<tab>", line);
    out += Spaces(indent);
    out += Align_Line(line, column);
    out += "\r\n";
    indent -= 2 * Count_Of("</tab>", line);
  }
  return out;
}

}  // namespace quarvel
