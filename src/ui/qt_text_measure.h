// Text widths from the real font metrics.
#pragma once

#include "foundation/text_measure.h"

namespace quarvel {

class TQtTextMeasure : public TTextMeasure {
 public:
  // Needs a QGuiApplication.
  int Text_Width(const std::string& text, const std::string& font_name, int font_size) override;
};

}  // namespace quarvel
