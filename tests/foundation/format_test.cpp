/*
 * Checks Format against expected texts and expects EConvertError when an argument is missing, of
 * the wrong kind for its directive, the directive is unknown, or a lone '%' ends the pattern.
 */
#include "foundation/format.h"

#include <gtest/gtest.h>

#include "foundation/exceptions.h"

namespace quarvel {
namespace {

struct FormatCase {
  std::string expected;
  std::string actual;
};

TEST(Format, DirectivesUsedByTheProgramsTexts) {
  // Hex width follows the argument's type, so -1 gives 8 digits and -1LL gives 16. A precision
  // zero-pads integers ("%.2d" of -5 is "-05"). %n adds thousands separators and defaults to two
  // decimals. %f accepts an integer. A width is only a minimum, so 192.0 keeps five characters.
  // "%1:s" picks an argument by index, and "%*d" takes its width 4 from the list.
  const FormatCase cases[] = {
      {"Error (XR#241)", Format("Error (XR#%d)", {241})},
      {"45D", Format("%x", {1117})},
      {"FFFFFFFF", Format("%x", {-1})},
      {"FFFFFFFFFFFFFFFF", Format("%x", {-1LL})},
      {"0A", Format("%2.2x", {10u})},
      {"05:07:09", Format("%.2d:%.2d:%.2d", {5, 7, 9})},
      {"007", Format("%3.3d", {7})},
      {"-05", Format("%.2d", {-5})},
      {"1,234,567", Format("%.0n", {1234567.0})},
      {"1,234,567", Format("%.0n", {1234567LL})},
      {"-1,000", Format("%.0n", {-1000})},
      {"9,223,372,036,854,775,807", Format("%.0n", {9223372036854775807LL})},
      {"-9,223,372,036,854,775,808", Format("%.0n", {-9223372036854775807LL - 1})},
      {"18,446,744,073,709,551,615", Format("%.0n", {18446744073709551615ULL})},
      {"12.00", Format("%f", {12})},
      {"1,234.0", Format("%.1n", {1234u})},
      {"999", Format("%.0n", {999})},
      {"1.50", Format("%.2n", {1.5})},
      {" 1.50", Format("%5.2n", {1.5})},
      {"1,024.00", Format("%n", {1024.0})},
      {"3.14", Format("%f", {3.14159})},
      {"3.1", Format("%.1f", {3.14159})},
      {" 96.0", Format("%5.1f", {96.0})},
      {"192.0", Format("%5.1f", {192.0})},
      {"100%", Format("%d%%", {100})},
      {"ab  |", Format("%-4s|", {"ab"})},
      {"  ab|", Format("%4s|", {"ab"})},
      {"abc", Format("%.3s", {"abcdef"})},
      {"b a", Format("%1:s %0:s", {"a", "b"})},
      {"   7", Format("%*d", {4, 7})},
      {"4294967295", Format("%u", {-1})},
      {"1.50000000000000E+003", Format("%e", {1500.0})},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, c.actual);
}

TEST(Format, MissingOrIncompatibleArgumentIsAConversionError) {
  EXPECT_THROW(Format("%d", {}), EConvertError);
  EXPECT_THROW(Format("%d", {"text"}), EConvertError);
  EXPECT_THROW(Format("%s", {5}), EConvertError);
  EXPECT_THROW(Format("%d", {1.5}), EConvertError);
  EXPECT_THROW(Format("%q", {1}), EConvertError);
  EXPECT_THROW(Format("50%", {}), EConvertError);
}

}  // namespace
}  // namespace quarvel
