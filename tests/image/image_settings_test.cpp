/*
 * Tests the command-line switch that sets the image fragment size. Take_MultiImgSize_Switch finds
 * the switch in any of its spellings, removes it and any separate value from the argument list,
 * and returns the value. Apply_MultiImgSize_Switch rounds the size down to whole sectors, stores
 * it and confirms with a message, or warns and keeps the default. The tests put the global size
 * back afterwards.
 */
#include "image/image_settings.h"

#include <gtest/gtest.h>

#include "fixtures/scripted_interaction.h"

namespace quarvel {
namespace {

using testing::TScriptedInteraction;

// value is nullopt when no switch was found; rest is the list left behind.
struct SwitchCase {
  std::vector<std::string> args;
  std::optional<std::string> value;
  std::vector<std::string> rest;
};

TEST(MultiImgSizeSwitch, AcceptsEveryForm) {
  // The switch works with the prefixes -, -- and /, with a value after :, after = or in the next
  // argument, and in any letter case. A longer name or a missing prefix is not taken.
  const SwitchCase cases[] = {
      {{"-multiimgsize:1024", "a.img"}, "1024", {"a.img"}},
      {{"a.img", "/MultiImgSize", "2048"}, "2048", {"a.img"}},
      {{"--multiimgsize", "4096"}, "4096", {}},
      {{"--multiimgsize=4096", "x"}, "4096", {"x"}},
      {{"-MULTIIMGSIZE:abc"}, "abc", {}},
      {{"-multiimgsize"}, "", {}},
      {{"-multiimgsizes:5", "b"}, std::nullopt, {"-multiimgsizes:5", "b"}},
      {{"multiimgsize:5"}, std::nullopt, {"multiimgsize:5"}},
      {{"a.img"}, std::nullopt, {"a.img"}},
  };
  for (const auto& c : cases) {
    auto args = c.args;
    EXPECT_EQ(c.value, Take_MultiImgSize_Switch(args)) << c.args[0];
    EXPECT_EQ(c.rest, args) << c.args[0];
  }
}

TEST(MultiImgSizeSwitch, SetsWholeSectorsAndConfirms) {
  TScriptedInteraction ui;
  ui.Answer(mrOk);
  ASSERT_TRUE(Apply_MultiImgSize_Switch("1000000"));
  // 1000000 / 512 = 1953 whole sectors, and 1953 × 512 = 999936 bytes.
  EXPECT_EQ(999936, Image_Fragment_Size());
  ASSERT_EQ(1u, ui.Messages.size());
  EXPECT_EQ("Image fragment size set to 1,953 sectors (999,936 bytes). (XR#3105)",
            ui.Messages[0].Msg);
  EXPECT_EQ(TMsgDlgType::mtInformation, ui.Messages[0].Kind);
  Set_Image_Fragment_Size(kDefaultFragmentSize);
}

TEST(MultiImgSizeSwitch, RefusesSizesThatCutAnImageIntoNothing) {
  // Empty, non-numeric, zero, negative and below-one-sector (511) values are all refused.
  for (const std::string value : {"", "abc", "0", "511", "-4096"}) {
    TScriptedInteraction ui;
    ui.Answer(mrOk);
    EXPECT_FALSE(Apply_MultiImgSize_Switch(value)) << value;
    EXPECT_EQ(kDefaultFragmentSize, Image_Fragment_Size()) << value;
    ASSERT_EQ(1u, ui.Messages.size());
    EXPECT_EQ(TMsgDlgType::mtWarning, ui.Messages[0].Kind);
  }
}

}  // namespace
}  // namespace quarvel
