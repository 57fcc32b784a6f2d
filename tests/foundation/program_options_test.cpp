/*
 * Checks that Read_Options and Write_Options move the program-wide TProgramOptions to and from the
 * installed settings store, here an in-memory one. Each test gets a fresh store. TearDown
 * uninstalls it and resets Program_Options(), so values written by one test never reach the next.
 */
#include "foundation/program_options.h"

#include <gtest/gtest.h>

#include "foundation/settings_store.h"

namespace quarvel {
namespace {

class ProgramOptionsTest : public ::testing::Test {
 protected:
  void SetUp() override { Set_Settings_Store(&fStore); }
  void TearDown() override {
    Set_Settings_Store(nullptr);
    // Program_Options() hands out a reference, so assigning a default-constructed value resets the
    // shared options in place.
    Program_Options() = TProgramOptions{};
  }
  void Store(const char* Name, const char* Value) { fStore.Write_String(kOptionsKey, Name, Value); }

  TMemorySettingsStore fStore;
};

TEST_F(ProgramOptionsTest, FirstStartGivesTheDefaults) {
  // A non-default value is set first, so the 512 checked below shows Read_Options restored the
  // default instead of keeping what was there.
  Program_Options().SampleRate = 7;
  Read_Options();
  const TProgramOptions& o = Program_Options();
  EXPECT_EQ("", o.FathomerFATPath);
  EXPECT_EQ("", o.FathomerNTPath);
  EXPECT_EQ(512, o.SampleRate);
  EXPECT_TRUE(o.HotFFT);
  EXPECT_EQ(2147483647, o.FilterPeriod);
}

TEST_F(ProgramOptionsTest, EachStoredValueIsReadByItsOwnRule) {
  struct Case {
    const char* SampleRate;
    const char* HotFFT;
    const char* FilterPeriod;
    int32_t WantSampleRate;
    bool WantHotFFT;
    int32_t WantFilterPeriod;
  };
  const Case cases[] = {
      {"1536", "0", "100", 1536, false, 100},
      {"", "", "", 512, true, 2147483647},      // empty values change nothing
      {"abc", "abc", "abc", 0, false, 0},       // no number reads as 0
      {"-5", "2", " 64", -5, true, 64},         // any non-zero HotFFT is true
      {"99999999999", "1", "12x", 0, true, 0},  // out of range or trailing text
  };
  // The store is not cleared between cases, so each case overwrites all three keys. The empty case
  // still expects the defaults after 1536 was read before it, which shows Read_Options starts from
  // the defaults and not from the current values.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.SampleRate) + "|" + c.HotFFT + "|" + c.FilterPeriod);
    Store("SampleRate", c.SampleRate);
    Store("HotFFT", c.HotFFT);
    Store("FilterPeriod", c.FilterPeriod);
    Read_Options();
    EXPECT_EQ(c.WantSampleRate, Program_Options().SampleRate);
    EXPECT_EQ(c.WantHotFFT, Program_Options().HotFFT);
    EXPECT_EQ(c.WantFilterPeriod, Program_Options().FilterPeriod);
  }
}

TEST_F(ProgramOptionsTest, WrittenValuesReadBackAndPathsStayAsTyped) {
  TProgramOptions& o = Program_Options();
  o.FathomerFATPath = "/opt/explorers/fat explorer; rm -rf ~";
  o.FathomerNTPath = "/opt/ntfs";
  o.SampleRate = 1536;
  o.HotFFT = false;
  o.FilterPeriod = -1;
  Write_Options();
  EXPECT_EQ("0", fStore.Read_String(kOptionsKey, "HotFFT"));
  EXPECT_EQ("1536", fStore.Read_String(kOptionsKey, "SampleRate"));
  // Cleared before reading back, so every value checked next has to come from the store.
  o = TProgramOptions{};
  Read_Options();
  EXPECT_EQ("/opt/explorers/fat explorer; rm -rf ~", o.FathomerFATPath);
  EXPECT_EQ("/opt/ntfs", o.FathomerNTPath);
  EXPECT_EQ(1536, o.SampleRate);
  EXPECT_FALSE(o.HotFFT);
  EXPECT_EQ(-1, o.FilterPeriod);
}

}  // namespace
}  // namespace quarvel
