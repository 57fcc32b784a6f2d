// How wide a text is drawn in a given font. The layout of the info tables needs one measure for
// all cells of a table; the desktop program installs one over the real font metrics, everything
// else uses a fixed-pitch default so that command-line output lines up in a terminal.
#pragma once

#include <string>

namespace quarvel {

class TTextMeasure {
 public:
  virtual ~TTextMeasure();
  // Width in pixels of text (UTF-8) drawn in the named font at font_size points.
  virtual int Text_Width(const std::string& text, const std::string& font_name, int font_size) = 0;
};

// The default: every character is kPixelsPerCharacter wide, whatever the font.
class TFixedPitchMeasure : public TTextMeasure {
 public:
  static constexpr int kPixelsPerCharacter = 7;
  int Text_Width(const std::string& text, const std::string& font_name, int font_size) override;
};

// The installed measure (never null).
TTextMeasure& Text_Measure();
// Installs a measure (not owned; it must outlive its use); nullptr restores the default.
void Set_Text_Measure(TTextMeasure* measure);

// Width in pixels of Text drawn in that font, through the installed measure.
int Text_Width(const std::string& Text, const std::string& FontName, int FontSize);

}  // namespace quarvel
