#include "engine/view_value_text.h"

#include "engine/data_type_classes.h"
#include "engine/sector_statistics.h"
#include "foundation/format.h"

namespace quarvel {

std::string View_Value_Text(int View, uint8_t Cell) {
  if (View == vwDataType) return std::string(Data_Type_Hover_Text(Cell));
  // As a number, cell 0 would read -0.00.
  if (Cell == 0) return "n/a";
  return Format("%5.2n", {(Cell - 1) / 254.0});
}

}  // namespace quarvel
