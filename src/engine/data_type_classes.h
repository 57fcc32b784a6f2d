// The structure classes of the "Data type" view: what the classifier returns, what the hover
// text says about a sector and how the legend labels the classes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quarvel {

// Class numbers returned by Classify_Sector. 1 and 4 are kept free: the view's value table
// has entries for them, but no sector is ever given those classes.
enum DataTypeClass : uint8_t {
  dt_None = 0,
  dt_DirContinuing = 2,
  dt_DirStart = 3,
  dt_FileStart = 5,
  dt_BootOrPartition = 6,
  dt_NtIndex = 7,
  dt_MftEntry = 8,
};

inline constexpr int kDataTypeClassCount = 9;

// Hover text per class number; empty for the classes that never occur.
inline constexpr std::array<std::string_view, kDataTypeClassCount> kDataTypeHoverTexts = {
    "none",           "",         "dir continuing", "dir start", "", "file start",
    "boot/partition", "NT index", "MFT entry",
};

struct DataTypeLegendEntry {
  std::string_view Label;
  DataTypeClass Class;  // the swatch takes the map colour of this class's value
};

// The legend's swatches, left to right.
inline constexpr std::array<DataTypeLegendEntry, 6> kDataTypeLegend = {{
    {"dir", dt_DirStart},
    {"dir+", dt_DirContinuing},
    {"file", dt_FileStart},
    {"boot", dt_BootOrPartition},
    {"idx", dt_NtIndex},
    {"mft", dt_MftEntry},
}};

// The hover text for a stored view-2 cell value. The cell only keeps the class's value, not
// the class, so the text is found from the value's band; above the highest band the result
// is empty.
std::string_view Data_Type_Hover_Text(uint8_t Cell);

}  // namespace quarvel
