// The installed program as a desktop and a man reader expect it: installed into a temporary
// prefix from this build, and packaged as a Debian package.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "fixtures/cli_runner.h"
#include "fixtures/test_files.h"
#include "fixtures/tool_runner.h"

namespace quarvel::testing {
namespace {

namespace fs = std::filesystem;

// The build folder holds quarvel-cli at its top.
fs::path Build_Folder() {
  return fs::absolute(std::getenv("QUARVEL_CLI")).parent_path();
}

std::string Read_Text(const fs::path& Path) {
  std::ifstream in(Path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every regular file under Root, as paths relative to it.
std::set<std::string> Files_Under(const fs::path& Root) {
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(Root))
    if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), Root).string());
  return files;
}

const std::set<std::string> kInstalled = {
    "bin/quarvel",
    "bin/quarvel-cli",
    "share/applications/quarvel.desktop",
    "share/icons/hicolor/scalable/apps/quarvel.svg",
    "share/man/man1/quarvel.1",
    "share/man/man1/quarvel-cli.1",
    "share/mime/packages/quarvel.xml",
};

TEST(Install, EveryFileLandsWhereTheDesktopAndManConventionsSay) {
  TTempFolder prefix;
  const TToolRun install = Run_Tool("cmake --install '" + Build_Folder().string() + "' --prefix '" +
                                    prefix.Path() + "'");
  ASSERT_EQ(0, install.ExitCode) << install.Output;
  EXPECT_EQ(kInstalled, Files_Under(prefix.Path()));

  for (const char* program : {"bin/quarvel", "bin/quarvel-cli"})
    EXPECT_EQ(0, access((prefix / program).c_str(), X_OK)) << program;

  const TToolRun validate =
      Run_Tool("desktop-file-validate '" + prefix / "share/applications/quarvel.desktop" + "'");
  EXPECT_EQ(0, validate.ExitCode) << validate.Output;
  const std::string entry = Read_Text(prefix / "share/applications/quarvel.desktop");
  EXPECT_NE(std::string::npos, entry.find("\nExec=quarvel %F\n")) << entry;
  EXPECT_NE(std::string::npos, entry.find("\nIcon=quarvel\n")) << entry;
}

// The manual pages are made from the programs' own usage texts: every command the command
// line program lists appears in its page, and each page renders without complaint.
TEST(Install, ManualPagesCarryTheProgramsUsage) {
  TTempFolder prefix;
  ASSERT_EQ(0, Run_Tool("cmake --install '" + Build_Folder().string() + "' --prefix '" +
                        prefix.Path() + "'")
                   .ExitCode);
  const TCliRun usage = Run_Cli("--help");
  ASSERT_EQ(0, usage.status);
  const std::string page = Read_Text(prefix / "share/man/man1/quarvel-cli.1");
  EXPECT_EQ(0u, page.rfind(".TH QUARVEL-CLI 1 ", 0)) << page.substr(0, 80);
  std::istringstream lines(usage.out);
  int commands = 0;
  for (std::string line; std::getline(lines, line);) {
    // Command synopses are the lines indented by exactly two spaces under "commands:".
    if (line.rfind("  ", 0) != 0 || line[2] == ' ' || line[2] == '-') continue;
    std::string name = line.substr(2, line.find(' ', 2) - 2);
    ++commands;
    // Hyphens in man markup are written as minus signs.
    for (size_t at = name.find('-'); at != std::string::npos; at = name.find('-', at + 2))
      name.replace(at, 1, "\\-");
    EXPECT_NE(std::string::npos, page.find("\n.B " + name + " ")) << name;
  }
  EXPECT_GE(commands, 10);

  for (const char* name : {"quarvel.1", "quarvel-cli.1"}) {
    // Only the warnings are kept: the rendered page goes to /dev/null.
    const TToolRun render =
        Run_Tool("{ MANWIDTH=80 man --warnings -l '" +
                 prefix / ("share/man/man1/" + std::string(name)) + "' 2>&1 >/dev/null; }");
    EXPECT_EQ(0, render.ExitCode) << render.Output;
    EXPECT_EQ("", render.Output) << name;
  }
}

TEST(Install, DebianPackageHoldsProgramsEntryIconAndPages) {
  TTempFolder out;
  const TToolRun pack =
      Run_Tool("cd '" + Build_Folder().string() + "' && cpack -G DEB -B '" + out.Path() + "'");
  ASSERT_EQ(0, pack.ExitCode) << pack.Output;
  std::string deb;
  for (const auto& entry : fs::directory_iterator(out.Path()))
    if (entry.path().extension() == ".deb") deb = entry.path();
  ASSERT_FALSE(deb.empty()) << pack.Output;

  const TToolRun listing = Run_Tool("dpkg-deb -c '" + deb + "'");
  ASSERT_EQ(0, listing.ExitCode) << listing.Output;
  for (const std::string& file : kInstalled)
    EXPECT_NE(std::string::npos, listing.Output.find("./usr/" + file + "\n")) << file;

  const TToolRun depends = Run_Tool("dpkg-deb -f '" + deb + "' Depends");
  ASSERT_EQ(0, depends.ExitCode) << depends.Output;
  // Found from the libraries actually linked, plus the platform plugin the window needs.
  for (const char* package : {"libqt6widgets6", "libblkid1", "qt6-qpa-plugins"})
    EXPECT_NE(std::string::npos, depends.Output.find(package)) << depends.Output;
}

}  // namespace
}  // namespace quarvel::testing
