// The info mini-markup in which drives, partition lists and volumes describe themselves, the
// two-column tables built from label/value pairs, and the plain-text form used for logs.
//
// Tags: "<br>" line break; "<HR>" rule (a line break in plain text); "<b>", "<u>" and the indent
// tag "<ind x=\"n\">" (continue at n pixels from the left) only change the look; "<isep>" marks a
// heading line that is not aligned on its colon; "<tab>" ... "</tab>" indent lines of the plain
// text by two spaces per level; "<z>" ... "</z>" and "<Z>" ... "</Z>" hide their content from
// the plain text.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/text_measure.h"

namespace quarvel {

// A detail table: label/value pairs row by row.
using TDetailTable = std::vector<std::string>;

// Appends the strings to A, in order (a label and its value, or whole rows).
void Add_Table_Row(TDetailTable& A, std::initializer_list<std::string_view> Strings);

// The indent tag for x pixels.
std::string Indent_Tag(int X);

// Lays out Values (cells in row order, Columns per row) as a table. A column is as wide as its
// widest cell plus Gap spaces, measured in the given font. The Html form places each column with
// indent tags (starting at Indent pixels) and joins rows with "<br>"; the plain form pads cells
// with spaces and joins rows with CR LF.
std::string Layout_Table(bool Html, const std::string& FontName, int FontSize,
                         const std::vector<std::string>& Values, int Indent, int Columns, int Gap);

// The plain-text form of one text: "<BR>" and "<HR>" (any case) become CR LF, hidden sections
// and all other tags are removed.
std::string Strip_Markup(std::string_view Text);

// The plain text of a whole detail text: one line per "<br>", values aligned on the column after
// the widest label's colon (at least MinCol and at most MaxCol when these are >= 0), "<tab>"
// groups indented. Every line ends with CR LF.
std::string Info_To_Text(std::string_view Text, int MinCol = -1, int MaxCol = -1);

}  // namespace quarvel
