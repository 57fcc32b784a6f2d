/*
 * Checks Append_To_Log, which adds each message as one line to a file named log in the current
 * folder. The fixture moves the process into a fresh temporary folder for each test and back
 * afterwards, so Log_Text reads the file that this test wrote.
 */
#include "foundation/append_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quarvel {
namespace {

// Runs each test in a fresh empty folder, since the log goes to the current folder.
class AppendToLog : public ::testing::Test {
 protected:
  void SetUp() override {
    fPrevious = std::filesystem::current_path();
    // The folder name joins the run's random seed and the test name, so different tests and runs
    // do not share a folder. remove_all first clears anything an earlier crashed run left there.
    fFolder = std::filesystem::temp_directory_path() /
              ("quarvel_log_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(fFolder);
    std::filesystem::create_directories(fFolder);
    std::filesystem::current_path(fFolder);
  }
  void TearDown() override {
    // Leave the folder before deleting it, so later tests start from the original current path.
    std::filesystem::current_path(fPrevious);
    std::filesystem::remove_all(fFolder);
  }
  static std::string Log_Text() {
    // The file is read in binary mode, so the expected text compares the '\n' endings exactly as
    // they were written.
    std::ifstream in("log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::filesystem::path fPrevious;
  std::filesystem::path fFolder;
};

TEST_F(AppendToLog, CreatesTheFileAndAppendsLines) {
  Append_To_Log("first");
  Append_To_Log("second line");
  EXPECT_EQ("first\nsecond line\n", Log_Text());
}

TEST_F(AppendToLog, AnUnwritableLogIsSkipped) {
  // A folder named log makes opening the file fail. The call must swallow that failure and leave
  // the folder as it was.
  std::filesystem::create_directory("log");
  EXPECT_NO_THROW(Append_To_Log("lost"));
  EXPECT_TRUE(std::filesystem::is_directory("log"));
}

}  // namespace
}  // namespace quarvel
