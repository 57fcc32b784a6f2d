#include "engine/view_value_text.h"

#include <gtest/gtest.h>

#include "engine/sector_statistics.h"

namespace quarvel {
namespace {

TEST(ViewValueText, NumbersClassesAndNoValue) {
  struct TCase {
    int view;
    uint8_t cell;
    const char* text;
  };
  const TCase cases[] = {
      // Cell 0 holds no value: a sector not read, or the last sector of view 1. As a number it
      // would read -0.00.
      {vwEntropy, 0, "n/a"},
      {vwEntropyDiff, 0, "n/a"},
      {vwMean, 0, "n/a"},
      {vwDominantFrequency, 0, "n/a"},
      // The data-type view names the band; its cell 0 is "none".
      {vwDataType, 0, "none"},
      {vwDataType, 77, "dir start"},
      {vwDataType, 255, ""},
      // The statistic views show (cell - 1) / 254 with two decimals.
      {vwEntropy, 1, " 0.00"},
      {vwEntropyDiff, 128, " 0.50"},
      {vwMean, 255, " 1.00"},
      {vwDominantFrequency, 65, " 0.25"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(c.text, View_Value_Text(c.view, c.cell)) << c.view << " " << int{c.cell};
}

}  // namespace
}  // namespace quarvel
