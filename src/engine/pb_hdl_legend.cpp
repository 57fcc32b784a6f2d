// The legend strip under the map: the two special colours, then either the continuous ramp of
// the statistic views or the swatches of the structure classes of the "Data type" view.
#include <string>

#include "engine/data_type_classes.h"
#include "engine/pb_hdl.h"
#include "engine/sector_statistics.h"

namespace quarvel {

void TPbHdl::Paint_Legend() {
  const int width = Surface->Legend_Width();
  if (width < 2) return;
  const int L = Surface->Legend_Height();
  const TColor face = Surface->Paintbox_Color();
  int left = 0;
  const auto entry = [&](TColor color, const std::string& text) {
    Surface->Legend_Square(left, 0, left + L, L, color);
    left += L + 2;
    Surface->Legend_Text(left, 0, text, kColorBlack, false, face);
    left += Surface->Legend_Text_Width(text) + 10;
  };
  entry(face, "unused");
  entry(kColorWhite, "error");
  if (fView != vwDataType) {
    const int span = width - left - 1;
    for (int X = left; X < width; ++X) {
      // A one-column ramp would divide by zero; it shows the ramp's start.
      const double x = span > 0 ? static_cast<double>(X - left) / span : 0.0;
      Surface->Legend_Line(X, 0, L, Value_To_Color(x));
    }
    Surface->Legend_Text(left, 0, "0.0", kColorWhite, true, face);
    Surface->Legend_Text(width - Surface->Legend_Text_Width("1.0") - 1, 0, "1.0", kColorWhite, true,
                         face);
    Surface->Legend_Text(left + (width - left) / 2 - Surface->Legend_Text_Width("0.5") / 2, 0,
                         "0.5", kColorBlack, true, face);
  } else {
    Surface->Legend_Fill(left, 0, width, L, face);
    for (const DataTypeLegendEntry& e : kDataTypeLegend)
      entry(Value_To_Color(Data_Type_Values[e.Class]), std::string(e.Label));
  }
}

}  // namespace quarvel
