/*
 * One optional, non-owned measure is kept in a file-local pointer; Text_Measure and the free
 * Text_Width go through it, falling back to a static fixed-pitch default that counts code points.
 */
#include "foundation/text_measure.h"

#include "foundation/utf8_text.h"

namespace quarvel {

namespace {
TTextMeasure* installed = nullptr;
}

TTextMeasure::~TTextMeasure() = default;

int TFixedPitchMeasure::Text_Width(const std::string& text, const std::string&, int) {
  // Font name and size are ignored: "abc" is 21 pixels.
  return kPixelsPerCharacter * Code_Point_Count(text);
}

TTextMeasure& Text_Measure() {
  static TFixedPitchMeasure fixed_pitch;
  return installed ? *installed : fixed_pitch;
}

void Set_Text_Measure(TTextMeasure* measure) {
  installed = measure;
}

int Text_Width(const std::string& Text, const std::string& FontName, int FontSize) {
  return Text_Measure().Text_Width(Text, FontName, FontSize);
}

}  // namespace quarvel
