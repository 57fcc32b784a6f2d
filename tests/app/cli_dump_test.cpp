// quarvel-cli dump: the sectors as the viewer's hexadecimal tab shows them, read back into
// bytes by a script's rules.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/dump_command.h"
#include "fixtures/cli_runner.h"
#include "fixtures/memory_drive.h"
#include "fixtures/test_files.h"

namespace quarvel {
namespace {

using testing::Run_Cli;
using testing::TCliRun;

struct ParsedRow {
  std::string Label;
  std::vector<uint8_t> Bytes;
  std::string Chars;  // UTF-8
};

// Every row after the header line: the label, sixteen hex pairs, two spaces and characters.
std::vector<ParsedRow> Parse_Dump(const std::string& Text) {
  std::vector<ParsedRow> rows;
  std::istringstream in(Text);
  std::string line;
  std::getline(in, line);
  EXPECT_TRUE(line.starts_with("Sector")) << line;
  while (std::getline(in, line)) {
    ParsedRow row;
    std::istringstream fields(line);
    fields >> row.Label;
    for (int i = 0; i < 16; ++i) {
      std::string pair;
      fields >> pair;
      EXPECT_EQ(2u, pair.size()) << line;
      // Upper-case digits only, as the viewer shows them.
      EXPECT_EQ(std::string::npos, pair.find_first_not_of("0123456789ABCDEF")) << line;
      row.Bytes.push_back(static_cast<uint8_t>(std::stoul(pair, nullptr, 16)));
    }
    const size_t chars = line.find("  ", line.find(row.Label) + row.Label.size() + 3 * 16 - 1);
    EXPECT_NE(std::string::npos, chars) << line;
    row.Chars = line.substr(chars + 2);
    rows.push_back(row);
  }
  return rows;
}

class CliDump : public ::testing::Test {
 protected:
  // Sector 0 every byte value twice, sectors 1 to 4 a pattern.
  std::string Image() {
    std::vector<uint8_t> bytes = testing::Pattern(5 * 512, 3);
    for (int i = 0; i < 512; ++i) bytes[i] = static_cast<uint8_t>(i);
    Bytes = bytes;
    const std::string path = Folder / "dump.img";
    testing::Write_File(path, bytes);
    return path;
  }
  testing::TTempFolder Folder;
  std::vector<uint8_t> Bytes;
};

TEST_F(CliDump, ParsedBackTheDumpIsTheFile) {
  const std::string image = Image();
  const TCliRun run = Run_Cli("dump " + image + " 1 --count 3");
  ASSERT_EQ(0, run.status) << run.err;
  const std::vector<ParsedRow> rows = Parse_Dump(run.out);
  ASSERT_EQ(3u * 32, rows.size());
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < rows.size(); ++i) {
    bytes.insert(bytes.end(), rows[i].Bytes.begin(), rows[i].Bytes.end());
    // The sector number on a sector's first row, the offset on the others.
    char offset[8];
    std::snprintf(offset, sizeof offset, ":%02X", static_cast<unsigned>(i % 32 * 16));
    EXPECT_EQ(i % 32 == 0 ? std::to_string(1 + i / 32) : std::string(offset), rows[i].Label);
  }
  EXPECT_EQ(std::vector<uint8_t>(Bytes.begin() + 512, Bytes.begin() + 4 * 512), bytes);
}

TEST_F(CliDump, CharactersFollowTheViewersRule) {
  const TCliRun run = Run_Cli("dump " + Image() + " 0");
  ASSERT_EQ(0, run.status) << run.err;
  const std::vector<ParsedRow> rows = Parse_Dump(run.out);
  ASSERT_EQ(32u, rows.size());
  EXPECT_EQ("................", rows[0].Chars);
  EXPECT_EQ("@ABCDEFGHIJKLMNO", rows[4].Chars);
  EXPECT_EQ("pqrstuvwxyz{|}~.", rows[7].Chars);  // DEL is no character to print
  // From 0x80 the Windows ANSI characters; the codes it leaves undefined as ".".
  EXPECT_EQ("€.‚ƒ„…†‡ˆ‰Š‹Œ.Ž.", rows[8].Chars);
  EXPECT_EQ("ðñòóôõö÷øùúûüýþÿ", rows[15].Chars);
  EXPECT_EQ(rows[4].Chars, rows[20].Chars);  // offset 0x140 repeats the values of 0x40
  EXPECT_EQ(":1F0", rows[31].Label);
}

TEST_F(CliDump, CountIsClippedAndBadArgumentsAreRefused) {
  const std::string image = Image();
  const TCliRun clipped = Run_Cli("dump " + image + " 4 --count 10");
  EXPECT_EQ(0, clipped.status) << clipped.err;
  EXPECT_EQ(32u, Parse_Dump(clipped.out).size());

  const TCliRun past = Run_Cli("dump " + image + " 5");
  EXPECT_EQ(1, past.status);
  EXPECT_EQ("", past.out);
  EXPECT_NE(std::string::npos, past.err.find("past the last sector 4")) << past.err;

  for (const char* args : {" abc", " -1", "", " 1 2", " 1 --count x", " 1 --cuont 2"}) {
    const TCliRun bad = Run_Cli("dump " + image + args);
    EXPECT_EQ(2, bad.status) << args;
    EXPECT_EQ("", bad.out) << args;
  }
}

TEST(DumpText, UnreadableSectorShowsQuestionMarksAndIsNamed) {
  TMemoryDrive drive(testing::Numbered_Sectors(4));
  drive.Fail_Reads({2}, 0x17);
  int64_t unreadable = 0;
  std::string errors;
  const std::string text = cli::Dump_Text(drive, 1, 4, true, unreadable, errors);
  EXPECT_EQ(1, unreadable);
  EXPECT_NE(std::string::npos, errors.find("sector 2 cannot be read")) << errors;
  const std::vector<ParsedRow> rows = [&] {
    // "??" cannot be parsed as hexadecimal: look at the lines themselves.
    std::vector<ParsedRow> r;
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) r.push_back({line, {}, {}});
    return r;
  }();
  ASSERT_EQ(96u, rows.size());
  for (int i = 0; i < 96; ++i) {
    const bool bad = i / 32 == 1;
    EXPECT_EQ(bad, rows[i].Label.find(
                       "?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ??  ????????????????") !=
                       std::string::npos)
        << rows[i].Label;
  }
  EXPECT_TRUE(rows[32].Label.starts_with("2      ??")) << rows[32].Label;
  // The sectors around it are read and shown.
  EXPECT_NE(std::string::npos, text.find("\n3      03 00 00 00 00 00 00 00")) << text;
}

}  // namespace
}  // namespace quarvel
