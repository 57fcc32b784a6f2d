/*
 * Checks that cell values stored by the data-type view map back to hover texts by bands of values,
 * and that the legend lists its six classes in a fixed order with their class numbers.
 */
#include "engine/data_type_classes.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

TEST(DataTypeClasses, HoverTextOfEveryClassValue) {
  // The cell values the view stores for the classes the classifier returns.
  const std::pair<int, uint8_t> class_cells[] = {{0, 1},   {2, 51},  {3, 77}, {5, 155},
                                                 {6, 102}, {7, 194}, {8, 204}};
  // Every cell the view stores for a classifier class must fall in the band that gives that
  // class's own text, and that text must not be empty.
  for (auto [cls, cell] : class_cells) {
    EXPECT_EQ(kDataTypeHoverTexts[cls], Data_Type_Hover_Text(cell)) << cls;
    EXPECT_FALSE(Data_Type_Hover_Text(cell).empty());
  }
}

TEST(DataTypeClasses, HoverTextBandEdges) {
  const std::pair<uint8_t, std::string_view> cases[] = {
      {0, "none"},
      {26, "none"},
      {27, "dir continuing"},
      {54, "dir continuing"},
      {55, "dir start"},
      {79, "dir start"},
      {80, "boot/partition"},
      {105, "boot/partition"},
      {106, "file start"},
      {158, "file start"},
      {159, "NT index"},
      {196, "NT index"},
      {197, "MFT entry"},
      {206, "MFT entry"},
      {207, ""},
      {255, ""},
  };
  // Each band appears through its lowest and highest value, so moving any band edge by one fails a
  // case; values from 207 up give an empty text.
  for (auto [cell, text] : cases) EXPECT_EQ(text, Data_Type_Hover_Text(cell)) << int{cell};
}

TEST(DataTypeClasses, LegendOrder) {
  const std::pair<std::string_view, int> expected[] = {{"dir", 3},  {"dir+", 2}, {"file", 5},
                                                       {"boot", 6}, {"idx", 7},  {"mft", 8}};
  ASSERT_EQ(std::size(expected), kDataTypeLegend.size());
  for (size_t i = 0; i < kDataTypeLegend.size(); ++i) {
    EXPECT_EQ(expected[i].first, kDataTypeLegend[i].Label);
    EXPECT_EQ(expected[i].second, kDataTypeLegend[i].Class);
  }
}

}  // namespace
}  // namespace quarvel
