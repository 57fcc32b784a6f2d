/*
 * Tests the options store. Parse turns INI text into a map keyed by the lowercased section and key
 * joined with a newline. The process-wide Options_Store() answers reads from the file named by
 * Set_Options_File and falls back to built-in defaults. The fixture writes a per-process temporary
 * file and resets the store's file in TearDown. The tests also pin down when the file is read: at
 * the first read after Set_Options_File, and again only after another Set_Options_File.
 */
#include "foundation/options_store.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "foundation/exceptions.h"

namespace quarvel {
namespace {

// Names and values are trimmed at both ends but keep their inner blanks, as "v 1" shows.
TEST(TOptionsStore, ParsesSectionsAndKeysIgnoringCase) {
  const struct {
    const char* name;
    const char* text;
    std::map<std::string, std::string> values;
  } cases[] = {
      {"plain", "[OtherOptions]\r\n4KBSectors=Yes\r\n", {{"otheroptions\n4kbsectors", "Yes"}}},
      {"byte order mark, blanks and tabs",
       "\xEF\xBB\xBF [ a b ] \n\t key one =  v 1 \t\n",
       {{"a b\nkey one", "v 1"}}},
      {"comments, junk and keys outside a section are skipped",
       "x=1\n; c=2\n[s]\n# d=3\njunk\n=4\ne=\n",
       {{"s\ne", ""}}},
      {"the first of repeated keys counts, across repeated sections",
       "[s]\nk=1\n[t]\nk=2\n[S]\nK=3\n",
       {{"s\nk", "1"}, {"t\nk", "2"}}},
      {"an unclosed section header ends the section", "[s]\nk=1\n[broken\nm=2\n", {{"s\nk", "1"}}},
      {"lone CR line breaks", "[s]\rk=1\rm=2", {{"s\nk", "1"}, {"s\nm", "2"}}},
      {"values keep their own equals signs", "[s]\nk=a=b\n", {{"s\nk", "a=b"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TOptionsStore::Parse(c.text), c.values);
  }
}

class TOptionsStoreFile : public ::testing::Test {
 protected:
  void TearDown() override {
    // Resetting the file name keeps the process-wide store from carrying this test's file into the
    // next test.
    Set_Options_File("");
    std::remove(fPath.c_str());
  }
  void Write(const std::string& text) { std::ofstream(fPath, std::ios::binary) << text; }

  // The process id keeps concurrent test processes from sharing one file.
  std::string fPath = ::testing::TempDir() + "options_" + std::to_string(getpid()) + ".ini";
};

TEST_F(TOptionsStoreFile, FileValuesOverrideTheBuiltInDefaults) {
  Write("[otheroptions]\n4kbsectors=TRUE\nother=x\n");
  Set_Options_File(fPath);
  EXPECT_EQ(Options_Store().Read_String("OTHEROPTIONS", "4KBSectors"), "TRUE");
  EXPECT_TRUE(Options_Store().Read_Bool("otheroptions", "4KBSectors"));
  EXPECT_EQ(Options_Store().Read_String("otheroptions", "other"), "x");
  EXPECT_EQ(Options_Store().Read_String("otheroptions", "missing"), "");
}

TEST_F(TOptionsStoreFile, AMissingFileOrKeyGivesTheDefault) {
  Set_Options_File(fPath + ".absent");
  // "No" is the built-in default for 4KBSectors, and an absent file is no error.
  EXPECT_EQ(Options_Store().Read_String("otheroptions", "4KBSectors"), "No");
  EXPECT_FALSE(Options_Store().Read_Bool("otheroptions", "4KBSectors"));
  Write("[otheroptions]\nother=1\n");
  Set_Options_File(fPath);
  EXPECT_EQ(Options_Store().Read_String("OtherOptions", "4kbsectors"), "No");
}

TEST_F(TOptionsStoreFile, TheFileIsReadOnceOnFirstUse) {
  Write("[s]\nk=before\n");
  // Setting the file does not read it; the first read does, so the text written after this line is
  // what counts.
  Set_Options_File(fPath);
  Write("[s]\nk=first use\n");
  EXPECT_EQ(Options_Store().Read_String("s", "k"), "first use");
  Write("[s]\nk=later\n");
  EXPECT_EQ(Options_Store().Read_String("s", "k"), "first use");
  // Setting the same path again makes the next read reload the file.
  Set_Options_File(fPath);
  EXPECT_EQ(Options_Store().Read_String("s", "k"), "later");
}

TEST_F(TOptionsStoreFile, AValueThatIsNoBooleanIsAnAssertion) {
  Write("[s]\nflag=perhaps\n");
  Set_Options_File(fPath);
  EXPECT_THROW(Options_Store().Read_Bool("s", "flag"), EAssertionFailed);
}

TEST(TOptionsStore, TheDefaultFileLiesBesideTheProgram) {
  char exe[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  std::string expected = exe;
  // The expected file is fmr.ini in the executable's own folder.
  expected = expected.substr(0, expected.rfind('/') + 1) + "fmr.ini";
  EXPECT_EQ(Default_Options_File(), expected);
  EXPECT_EQ(Options_Store().Path(), expected);
}

}  // namespace
}  // namespace quarvel
