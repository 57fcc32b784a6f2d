#include "engine/data_type_classes.h"

namespace quarvel {

std::string_view Data_Type_Hover_Text(uint8_t Cell) {
  struct Band {
    double Below;
    std::string_view Text;
  };
  // Each band ends a little above its class's value so that the rounding of the cell rule
  // cannot push a value into the next band.
  static constexpr Band kBands[] = {
      {0.1, "none"},        {0.21, "dir continuing"}, {0.31, "dir start"}, {0.41, "boot/partition"},
      {0.62, "file start"}, {0.77, "NT index"},       {0.81, "MFT entry"},
  };
  const double v = (Cell - 1) / 254.0;
  for (const Band& band : kBands) {
    if (v < band.Below) return band.Text;
  }
  return {};
}

}  // namespace quarvel
