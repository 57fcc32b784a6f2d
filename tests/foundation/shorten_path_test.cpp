#include "foundation/shorten_path.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

// The default measure: 7 pixels per character.
constexpr int Chars(int n) {
  return 7 * n;
}

TEST(ShortenPath, KeepsTheLastPartAndAddsPartsAlternatelyWhileTheyFit) {
  const std::string path = "/home/user/images/disk.img";  // 26 characters
  const struct {
    std::string path;
    int max_width;
    const char* expected;
  } cases[] = {
      {path, Chars(26), "/home/user/images/disk.img"},
      {path, Chars(25), "/home/.../images/disk.img"},
      {path, Chars(24), "/.../images/disk.img"},
      {path, Chars(20), "/.../images/disk.img"},
      {path, Chars(19), "/.../disk.img"},
      {path, Chars(13), "/.../disk.img"},
      {path, Chars(12), ".../disk.img"},
      {path, 0, ".../disk.img"},  // the last part stays even when it alone is too wide
      // Adding stops at the first part that does not fit, even if a later one would.
      {"/averyveryverylongfolder/a/b/file", Chars(20), "/.../b/file"},
      {"relative/dir/file", Chars(12), ".../file"},
      {"file.img", 0, "file.img"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, Shorten_Path("Segoe UI", 10, c.path, c.max_width))
        << c.path << " in " << c.max_width;
}

}  // namespace
}  // namespace quarvel
