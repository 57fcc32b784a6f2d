// Taking a switch out of a command line with the default syntax: the forms it is recognised
// in, the arguments it leaves, and the ones it must not mistake for itself.
#include "foundation/command_line.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

TEST(TakeSwitch, FormsValuesAndWhatIsLeft) {
  struct TCase {
    std::vector<std::string> args;
    std::optional<std::string> value;
    std::vector<std::string> left;
  };
  const TCase cases[] = {
      {{"--shot", "a.png", "x.img"}, "a.png", {"x.img"}},
      {{"-Shot=a.png"}, "a.png", {}},
      {{"x.img", "/SHOT:a.png", "y.img"}, "a.png", {"x.img", "y.img"}},
      {{"x.img", "-shot"}, "", {"x.img"}},
      // Another switch that starts alike, and a path through a folder of the switch's name.
      {{"-shots:a", "/shot/a.png"}, std::nullopt, {"-shots:a", "/shot/a.png"}},
      // Only the first occurrence goes.
      {{"-shots:a", "-shot:b", "-shot:c"}, "b", {"-shots:a", "-shot:c"}},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> args = c.args;
    EXPECT_EQ(c.value, Take_Switch(args, "shot")) << c.args[0];
    EXPECT_EQ(c.left, args) << c.args[0];
  }
}

}  // namespace
}  // namespace quarvel
