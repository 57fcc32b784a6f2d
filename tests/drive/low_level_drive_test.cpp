/*
 * Unit tests for the low-level drive base, run through in-memory drive fixtures: capacity, window
 * and error-code texts, drive-letter forms, detail tables, the 4KBSectors option, identity checks,
 * cached and hashed reads, writes under each access mode, lock nesting and failure accounting. The
 * tests build a TMemoryDrive, or the TSizeOnlyDrive subclass, and call its public read, write and
 * cursor methods, then compare results, codes and call counters. Some process-wide state is
 * swapped by local helpers. TLogCapture and TOptionsFile put the log sink and options file back in
 * their destructors, so each must be created before the drive calls whose effect a test checks.
 */
#include "drive/low_level_drive.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/memory_drive.h"
#include "fixtures/scripted_interaction.h"
#include "foundation/error_codes.h"
#include "foundation/exceptions.h"
#include "foundation/log.h"
#include "foundation/options_store.h"

namespace quarvel::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// A drive that only has a size and a name, for texts that never read.
class TSizeOnlyDrive : public TMemoryDrive {
 public:
  // The base gets no bytes. The sector count and letter come only from the two overrides, so a
  // count like 3,907,029,168 needs no memory, and any test using this class must not read sectors.
  explicit TSizeOnlyDrive(int64_t Sectors, std::string Letter = "X:")
      : TMemoryDrive({}), fSectors(Sectors), fLetter(std::move(Letter)) {}
  int64_t Total_Sectors() const override { return fSectors; }
  std::string Info_Drive_Letter_Virtual() const override { return fLetter; }

 private:
  int64_t fSectors;
  std::string fLetter;
};

// Collects the program log while alive.
class TLogCapture {
 public:
  // The lambda captures this, so every log line lands in Lines until destruction.
  TLogCapture() {
    Set_Log_Sink([this](const std::string& line) { Lines.push_back(line); });
  }
  // Resetting the sink to an empty function keeps later log lines from reaching this destroyed
  // object.
  ~TLogCapture() { Set_Log_Sink({}); }
  std::vector<std::string> Lines;
};

// --- sizes, windows and texts ---

TEST(TLowLevelDrive, CapacityTexts) {
  // Traced example: 976,773,168 sectors of 512 bytes are 500,107,862,016 bytes. Divided by 2^30
  // that is 465.76, shown as "466 GB", and divided by 2^20 it is 476,940.02, shown as "476,940
  // MB". Three sectors (1,536 bytes) become "1.50 KB", while two sectors (1,024 bytes) stay in
  // bytes.
  const struct {
    int64_t sectors;
    const char* xx;
    const char* mb;
    const char* gb;
    const char* sectors_text;
  } cases[] = {
      {976773168, "466 GB", "476,940 MB", "466 GB", "976,773,168"},  // 500,107,862,016 bytes
      {3907029168, "1.82 TB", "1,907,729 MB", "1,863 GB", "3,907,029,168"},
      {4194304, "2.00 GB", "2,048 MB", "2.00 GB", "4,194,304"},
      {95367, "46.6 MB", "46.6 MB", "0.05 GB", "95,367"},
      {3, "1.50 KB", "0.00 MB", "0.00 GB", "3"},
      {2, "1,024 B", "0.00 MB", "0.00 GB", "2"},
      {0, "0.00 B", "0.00 MB", "0.00 GB", "0"},
  };
  for (const auto& c : cases) {
    // Each failure report then names the sector count of the case that failed.
    SCOPED_TRACE(c.sectors);
    TSizeOnlyDrive d(c.sectors);
    EXPECT_EQ(d.Info_XX(), c.xx);
    EXPECT_EQ(d.Info_MB(), c.mb);
    EXPECT_EQ(d.Info_GB(), c.gb);
    EXPECT_EQ(d.Info_Sectors(), c.sectors_text);
  }
}

TEST(TLowLevelDrive, WindowsAndTheirCaption) {
  TSizeOnlyDrive d(2000000);
  // Starting at -5 shows that Get_Window fills both bounds even when it returns false.
  int64_t start = -5, end = -5;
  // With no window set, the call returns false but still reports the whole drive, 0 to
  // Total_Sectors()-1.
  EXPECT_FALSE(d.Get_Window(start, end));
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 1999999);
  EXPECT_EQ(d.Get_Window_Info(), "Sectors 0-1,999,999");
  EXPECT_EQ(d.Get_Window_Sectors(), 2000000);

  // Both bounds are inclusive: 1,050,623 - 2,048 + 1 = 1,048,576 sectors.
  d.Set_Window(true, 2048, 1050623, "Partition 1");
  EXPECT_TRUE(d.Get_Window(start, end));
  EXPECT_EQ(start, 2048);
  EXPECT_EQ(end, 1050623);
  EXPECT_EQ(d.Get_Window_Info(), "Partition 1, sectors 2,048-1,050,623");
  EXPECT_EQ(d.Get_Window_Sectors(), 1048576);

  // Switching the window off drops the given bounds and caption, and the whole drive comes back.
  d.Set_Window(false, 1, 2, "ignored");
  EXPECT_FALSE(d.Get_Window(start, end));
  EXPECT_EQ(end, 1999999);
  EXPECT_EQ(TSizeOnlyDrive(1000).Get_Window_Info(), "Sectors 0-999");
}

// Each text ends with the code in decimal, e.g. 0xFE00 gives "(65024)". Codes outside the known
// sets fall back to "Unknown error".
TEST(TLowLevelDrive, ErrorCodeTexts) {
  const struct {
    uint16_t code;
    const char* text;
  } cases[] = {
      {0, "Ok (0)"},
      {0xFE00, "Read only (65024)"},
      {0xFE01, "Lock error (65025)"},
      {0xFE02, "Unlock error (65026)"},
      {0xFE03, "Tree error (65027)"},
      {0xFE04, "Write protected (65028)"},
      {0xFF00, "Uninitialized cache (65280)"},
      {0xFF01, "Unexspected Get_Cache failure (65281)"},
      {0xFF02, "Sector not owned by cache buffer (65282)"},
      {0xFF03, "User break after error (65283)"},
      {0xFF04, "Sector out of range (65284)"},
      {0xFFFF, "Unknown error (65535)"},
      {7, "Unknown error (7)"},
      {0xFE05, "Unknown error (65029)"},
      // A code from the system has the system's text, whatever the program's tables say.
      {System_Error_Code(EIO), "Input/output error (errno 5)"},
      {System_Error_Code(ENODEV), "No such device (errno 19)"},
  };
  // Only the code-to-text conversion is checked, so a one-sector drive is enough.
  TSizeOnlyDrive d(1);
  for (const auto& c : cases) EXPECT_EQ(d.Info_Error_Code(c.code), c.text);
}

TEST(TLowLevelDrive, DriveLetterVariants) {
  const struct {
    std::string name;
    int kind;
    const char* letter;
    const char* without_colon;
    const char* shortened;
    const char* ex_shortened;
  } cases[] = {
      {"/images/disk.img", 2, "/images/disk.img:", "/images/disk.img", "disk.img", "disk.img"},
      {"disk.img", 3, "disk.img:", "disk.img", "disk.img", "disk.img"},
      {"sda", 0, "sda:", "sda", "sda:", "sda:"},
      {"C", 1, "C:", "C", "C:", "C:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The third constructor argument selects which of the letter forms below apply. Kinds 2 and 3
    // shorten to the bare file name without a colon, while kinds 0 and 1 keep the colon.
    TMemoryDrive d({}, c.name, c.kind);
    EXPECT_EQ(d.Info_Drive_Letter(), c.letter);
    EXPECT_EQ(d.Info_Drive_Letter_Without_Colon(), c.without_colon);
    EXPECT_EQ(d.Info_Drive_Letter_Shortened(), c.shortened);
    EXPECT_EQ(d.Info_Drive_Letter_Ex_Shortened(), c.ex_shortened);
  }
  // This is the free function, not the member, so it can be given null.
  EXPECT_EQ(Info_Drive_Letter(nullptr), "nil");
  // Only one trailing colon is removed, and text without a colon is returned unchanged.
  EXPECT_EQ(TSizeOnlyDrive(1, "no colon").Info_Drive_Letter_Without_Colon(), "no colon");
  EXPECT_EQ(TSizeOnlyDrive(1, "two::").Info_Drive_Letter_Without_Colon(), "two:");
}

TEST(TLowLevelDrive, DetailRows) {
  Bytes content(200 * kDriveSectorSize, 0);
  TMemoryDrive d(content);
  // Sector 150 fails with code 23.
  d.Fail_Reads({150}, 23);
  Bytes buf(49 * kDriveSectorSize);
  uint16_t code = 0;
  // These reads make the totals checked below. 1 + 49 good sectors and the 3-sector failed read
  // give 53 read; the failed read of 148..150 counts all 3 of its sectors as failed.
  ASSERT_TRUE(d.Read(0, 1, buf.data(), code));
  ASSERT_TRUE(d.Read(10, 49, buf.data(), code));
  ASSERT_FALSE(d.Read(148, 3, buf.data(), code));
  // The stale entry shows that the call replaces the table rather than appending to it.
  TDetailTable rows = {"left over"};
  d.Info_Details_QVX_Table(rows);
  // 53 of 200 is 26.5 %, 3 of 200 1.5 %: halves go to the even neighbour.
  const TDetailTable expected = {"Type:",
                                 "Memory drive",
                                 "Sectors:",
                                 "200",
                                 "CRC32 boot:",
                                 "1297451655",
                                 "Hash:",
                                 "bf619eac0cdf3f68d496ea9344137e8b",
                                 "Bytes per sector:",
                                 "<a href=\"physicalbytespersector\">512</a>",
                                 "Read/write errors:",
                                 "1",
                                 "Tot secs read:",
                                 "53 (26%)",
                                 "Tot secs fail:",
                                 "3 (2%)"};
  EXPECT_EQ(rows, expected);

  // At 4096-byte physical sectors the sector count (row 3) gets the "_T_" suffix, and row 9 shows
  // the new size.
  d.Set_PhysicalBytesPerSector(4096);
  d.Info_Details_QVX_Table(rows);
  EXPECT_EQ(rows[3], "200_T_");
  EXPECT_EQ(rows[9], "<a href=\"physicalbytespersector\">4096</a>");

  // 200 sectors of 512 bytes are 102,400 bytes, hence "100 KB" in the bold HTML header.
  EXPECT_EQ(d.Info_Details_QVX(true).rfind("<isep><b>memory (100 KB)</b><br>", 0), 0u);
  std::string logged;
  // LogIt passes its callback the plain form, the one that uses CRLF line ends instead of <br> and
  // has no bold.
  d.LogIt([&](const std::string& text) { logged = text; });
  EXPECT_EQ(logged, d.Info_Details_QVX(false));
  EXPECT_EQ(logged.rfind("<isep>memory (100 KB)\r\n", 0), 0u);
  EXPECT_NE(logged.find("Tot secs fail:"), std::string::npos);
}

TEST(TLowLevelDrive, DetailRowsOfAnEmptyDrive) {
  TMemoryDrive d({});
  TDetailTable rows;
  d.Info_Details_QVX_Table(rows);
  // Row 5 is the boot CRC value.
  EXPECT_EQ(rows[5], "-1") << "no sector 0 to describe";
  // Zero sectors still give a percentage, shown as 0%.
  EXPECT_EQ(rows[13], "0 (0%)");
}

TEST(TLowLevelDrive, SectorMultiplier) {
  const struct {
    int64_t bytes;
    int64_t multiplier;
    const char* tlt;
  } cases[] = {{512, 1, ""},     {1024, 2, "_T_"}, {2048, 4, "_T_"},
               {4096, 8, "_T_"}, {520, 1, ""},     {8192, 1, ""}};
  TMemoryDrive d({});
  for (const auto& c : cases) {
    d.Set_PhysicalBytesPerSector(c.bytes);
    EXPECT_EQ(d.Get_Sector_Multiplier(), c.multiplier) << c.bytes;
    EXPECT_EQ(d.Tlt(), c.tlt) << c.bytes;
  }
}

// --- the 4KBSectors option ---

class TOptionsFile {
 public:
  explicit TOptionsFile(const std::string& text)
      : fPath(::testing::TempDir() + "fmr_" + std::to_string(getpid()) + ".ini") {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the store is pointed at the file.
    std::ofstream(fPath, std::ios::binary) << text;
    Set_Options_File(fPath);
  }
  ~TOptionsFile() {
    // The store is reset before the file is removed, so no later test reads a deleted path.
    Set_Options_File("");
    std::remove(fPath.c_str());
  }

 private:
  std::string fPath;
};

TEST(TLowLevelDrive, FourKilobyteSectorOption) {
  const struct {
    const char* ini;
    int64_t bytes;
    bool logged;
  } cases[] = {
      {"", 512, false},
      {"[otheroptions]\r\n4KBSectors=Yes\r\n", 4096, false},
      {"[OtherOptions]\n  4kbsectors = t\n", 4096, false},
      {"[otheroptions]\n4KBSectors=1\n", 4096, false},
      {"[otheroptions]\n4KBSectors=No\n", 512, false},
      {"[other]\n4KBSectors=Yes\n", 512, false},
      {"[otheroptions]\n4KBSectors=maybe\n", 512, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    // The file and the capture come first and the drive last, so building the drive sees the
    // option and its warning reaches the capture.
    TOptionsFile file(c.ini);
    TLogCapture log;
    TMemoryDrive d({});
    EXPECT_EQ(d.Get_PhysicalBytesPerSector(), c.bytes);
    EXPECT_EQ(!log.Lines.empty(), c.logged);
    if (c.logged) {
      EXPECT_NE(log.Lines[0].find("4KBSectors"), std::string::npos);
    }
  }
}

// --- identity ---

TEST(TLowLevelDrive, IsEqualToComparesTheNumberOfDrivesOfTheClass) {
  TMemoryDrive d({});
  TSizeOnlyDrive sized(1);
  // An int64 of 0 matches for the drive's own class and for a descendant (TSizeOnlyDrive), while 5
  // does not.
  EXPECT_TRUE(d.IsEqualTo(int64_t{0}, Drive_Class_Of<TMemoryDrive>));
  EXPECT_FALSE(d.IsEqualTo(int64_t{5}, Drive_Class_Of<TMemoryDrive>));
  EXPECT_TRUE(sized.IsEqualTo(int64_t{0}, Drive_Class_Of<TMemoryDrive>)) << "a descendant";
  // A class the drive does not belong to gives false before the value's type matters. A string
  // asked of TLowLevelDrive itself throws.
  EXPECT_FALSE(d.IsEqualTo(std::string("x"), Drive_Class_Of<TSizeOnlyDrive>))
      << "another class is not asked about the value";
  try {
    d.IsEqualTo(std::string("0"), Drive_Class_Of<TLowLevelDrive>);
    ADD_FAILURE() << "no exception";
  } catch (const ENotifyException& e) {
    EXPECT_EQ(e.Message(), "Unknown type in TLowLevelDrive.IsEqualTo (XR#1140)");
  }
}

TEST(TLowLevelDrive, IsSameDriveComparesDriveLettersIgnoringCase) {
  // The sector counts differ (1 and 2), yet a and b match because only the letters are compared,
  // ignoring case.
  TSizeOnlyDrive a(1, "/Images/A.img:"), b(2, "/images/a.IMG:"), c(1, "/images/b.img:");
  EXPECT_TRUE(a.IsSameDrive(&b));
  EXPECT_FALSE(a.IsSameDrive(&c));
  EXPECT_FALSE(a.IsSameDrive(nullptr));
}

TEST(TLowLevelDrive, DuplicateInstanceIsIndependent) {
  TMemoryDrive d(Numbered_Sectors(10), "dup");
  auto copy = d.Duplicate_Instance();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Total_Sectors(), 10);
  EXPECT_TRUE(copy->IsSameDrive(&d));
  // Offset 9 * 512 + 20 is byte 20 of sector 9, the last sector.
  EXPECT_EQ(copy->GetByte(9 * 512 + 20), Numbered_Byte(9, 20));
  // The copy's reads are counted on the copy, so the original's total stays 0.
  EXPECT_EQ(d.Get_TotalRead(), 0);
  // The sectors that fail on the original fail on the copy: both read the same drive.
  d.Fail_Reads({4}, 23);
  const auto faulty = d.Duplicate_Instance();
  std::vector<uint8_t> buf(512);
  uint16_t code = 0;
  EXPECT_FALSE(faulty->Read(4, 1, buf.data(), code));
  EXPECT_EQ(23, code);
  EXPECT_TRUE(faulty->Read(3, 1, buf.data(), code));
}

// --- reading ---

TEST(TLowLevelDrive, AClosedDriveFailsTransfersButNotEmptyOnes) {
  TMemoryDrive d(Numbered_Sectors(10));
  d.Close();
  EXPECT_FALSE(d.Is_Open());
  Bytes buf(kDriveSectorSize);
  // Starting at 1 shows that the empty transfer sets the code to 0 itself.
  uint16_t code = 1;
  EXPECT_TRUE(d.Read(3, 0, buf.data(), code));
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(d.Read(3, 1, buf.data(), code));
  EXPECT_EQ(code, 0xFFFF);
}

TEST(TLowLevelDrive, ReadHashedKeepsItsOwnCopy) {
  TMemoryDrive d(Numbered_Sectors(10));
  Bytes buf(kDriveSectorSize);
  uint16_t code = 0;
  ASSERT_TRUE(d.Read_Hashed(4, buf.data(), code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Sector_Number(buf.data()), 4);
  // The device byte is changed and the cache cleared. A read served from the device or the cache
  // would now show 0x99, but the kept copy still holds 4.
  d.Bytes()[4 * 512] = 0x99;
  d.Clear_Cache();
  ASSERT_TRUE(d.Read_Hashed(4, buf.data(), code));
  EXPECT_EQ(buf[0], 4) << "served from the copy";
  // A single device read, from the first Read_Hashed call.
  EXPECT_EQ(d.ReadCalls, 1);
  // A 10-sector drive has sectors 0..9, so sector 10 gives 0xFF04.
  EXPECT_FALSE(d.Read_Hashed(10, buf.data(), code));
  EXPECT_EQ(code, 0xFF04);

  // A write to the drive replaces what the copy would serve.
  TScopedAccessMode rw(am_ReadWrite);
  Bytes data(kDriveSectorSize, 0x66);
  ASSERT_TRUE(d.Write(4, 1, data.data(), code));
  ASSERT_TRUE(d.Read_Hashed(4, buf.data(), code));
  EXPECT_EQ(buf[0], 0x66);
}

TEST(TLowLevelDrive, ReadHashedKeepsNoCopyOfAnIgnoredFailure) {
  TMemoryDrive d(Numbered_Sectors(10));
  d.Fail_Reads({4}, 23);
  TScriptedInteraction ui;
  // One Ignore answer is queued for the read-error dialog the failing fill raises.
  ui.Answer(mrIgnore);
  Bytes buf(kDriveSectorSize);
  uint16_t code = 0;
  // The whole cache buffer failed, so sector 5 carries the error as well.
  ASSERT_TRUE(d.Read_Hashed(5, buf.data(), code));
  EXPECT_NE(code, 0);
  EXPECT_EQ(buf[0], 0xEE) << "what the failed read left";
  // Failures are switched off and the cache cleared, so the next read must reach the device. It
  // returns sector 5's own bytes, which proves the failed bytes were not kept.
  d.Fail_Reads({}, 0);
  d.Clear_Cache();
  ASSERT_TRUE(d.Read_Hashed(5, buf.data(), code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Sector_Number(buf.data()), 5) << "read again, not the failed bytes";
}

// Answers false to every check. With this handler installed, the failed fills in the tests below
// are refused without any dialog.
class TRefusingHandler : public TIOErrorHandler {
 public:
  using TIOErrorHandler::TIOErrorHandler;
  bool Check(TCacheError, uint16_t, int64_t) override { return false; }
};

TEST(TLowLevelDrive, CrcSkipsUnreadableSectors) {
  // The drive is 192 zero sectors, which makes three fills of 64.
  TMemoryDrive d(Bytes(3 * 64 * kDriveSectorSize, 0));
  d.Fail_Reads({64}, 23);
  d.Replace_IoErrorHandler(std::make_unique<TRefusingHandler>(&d));
  // The fill of 64 .. 127 fails and is refused, so those sectors do not count.
  EXPECT_EQ(d.Get_CRC32(0, 1), 0x104A50D1u);
  // The ranges are inclusive. 63..64 keeps only sector 63, while 62..65 keeps 62 and 63, the same
  // two zero sectors as 0..1, hence the equal CRC. With no readable sector, 64..127 yields
  // 0xFFFFFFFF.
  EXPECT_EQ(d.Get_CRC32(63, 64), 0x4D558A87u);
  EXPECT_EQ(d.Get_CRC32(64, 127), 0xFFFFFFFFu);
  EXPECT_EQ(d.Get_CRC32(62, 65), 0x104A50D1u);
}

TEST(TLowLevelDrive, CursorOperations) {
  Bytes content(200 * kDriveSectorSize, 0);
  // Sector 1 holds the values 0..255 twice.
  for (int i = 0; i < 512; ++i) content[kDriveSectorSize + i] = static_cast<uint8_t>(i);
  content[2 * kDriveSectorSize + 5] = 42;
  TMemoryDrive d(content);
  d.Fail_Reads({150}, 23);
  d.Replace_IoErrorHandler(std::make_unique<TRefusingHandler>(&d));

  d.First_Sector();
  EXPECT_EQ(d.Current_Sector(), 0);
  EXPECT_DOUBLE_EQ(d.Get_Sector_Entropy(), 0.0);
  d.Next_Sector(1);
  // Every byte value occurs equally often, which gives the top value of 1.0. The all-zero sector 0
  // gave 0.
  EXPECT_DOUBLE_EQ(d.Get_Sector_Entropy(), 1.0) << "every byte value twice";
  d.Goto_Sector(2);
  EXPECT_EQ(d.Byte_At_Current_Sector(5), 42);
  // Offsets outside 0..511 give 0.
  EXPECT_EQ(d.Byte_At_Current_Sector(512), 0);
  EXPECT_EQ(d.Byte_At_Current_Sector(-1), 0);
  d.Last_Sector();
  EXPECT_EQ(d.Current_Sector(), 199);
  // Sector 199 reads well on its own, but here its sector comes back null because the refused fill
  // holding the failing sector 150 covers it.
  EXPECT_EQ(d.Get_Sector(), nullptr);
  EXPECT_DOUBLE_EQ(d.Get_Sector_Entropy(), 0.0);
  EXPECT_FALSE(d.EndOfDrive());
  d.Next_Sector(1);
  EXPECT_TRUE(d.EndOfDrive());
  EXPECT_EQ(d.Get_Sector(), nullptr);

  EXPECT_TRUE(d.Sectors_In_Bounds(0, 200));
  // A zero count at the end position is in bounds, while 1 + 200 runs one past the end. A negative
  // start and a huge count are refused.
  EXPECT_TRUE(d.Sectors_In_Bounds(200, 0));
  EXPECT_FALSE(d.Sectors_In_Bounds(1, 200));
  EXPECT_FALSE(d.Sectors_In_Bounds(-1, 1));
  EXPECT_FALSE(d.Sectors_In_Bounds(2, INT64_MAX));
}

TEST(TLowLevelDrive, ReadViaGetReadPtrClearsWhatItCouldNotRead) {
  TMemoryDrive d(Numbered_Sectors(200));
  d.Fail_Reads({100}, 23);
  d.Replace_IoErrorHandler(std::make_unique<TRefusingHandler>(&d));
  // Filling with 0x77 lets the test see which bytes the call cleared.
  Bytes buf(4 * kDriveSectorSize, 0x77);
  uint16_t code = 0;
  // The fill [60, 123] fails and is refused.
  EXPECT_FALSE(d.Read_Via_Get_Read_Ptr(60, 4, buf.data(), code));
  EXPECT_EQ(code, 23);
  // Nothing of the failed fill is copied; all four sectors come back zeroed.
  for (uint8_t b : buf) ASSERT_EQ(b, 0);
  // 58 and 59 come from a fill of [0, 59]; from 60 on the request is cleared.
  std::fill(buf.begin(), buf.end(), 0x77);
  EXPECT_FALSE(d.Read_Via_Get_Read_Ptr(58, 4, buf.data(), code));
  EXPECT_EQ(Sector_Number(buf.data()), 58);
  EXPECT_EQ(Sector_Number(buf.data() + kDriveSectorSize), 59);
  for (size_t i = 2 * kDriveSectorSize; i < buf.size(); ++i) ASSERT_EQ(buf[i], 0) << i;
  // One device read for the refused fill [60, 123] and one for [0, 59]. The failed fill is not
  // tried again.
  EXPECT_EQ(d.ReadCalls, 2);
  // Sectors 10..13 lie in the cached good fill [0, 59].
  EXPECT_TRUE(d.Read_Via_Get_Read_Ptr(10, 4, buf.data(), code));
  EXPECT_EQ(Sector_Number(buf.data() + 3 * kDriveSectorSize), 13);
}

// A run of sectors read through the cache that starts in a failed buffer the user chose to
// ignore and ends in a good one: the bytes of the ignored sectors are what the device left, so
// the run must not come back with a clean code just because its last sector read well.
TEST(TLowLevelDrive, ARunWithAnIgnoredFailureKeepsItsErrorCode) {
  const struct {
    const char* name;
    // Each case chooses the read path here.
    bool via_get_read_ptr;  // else Read_Buffered
    int answer;
    // The number of dialogs expected. Ignore is asked once per call that meets the failed fill,
    // while Ignore All covers both calls with one answer.
    int asked;
  } cases[] = {
      {"Read_Via_Get_Read_Ptr, Ignore", true, mrIgnore, 2},
      {"Read_Via_Get_Read_Ptr, Ignore All", true, mrAll, 1},
      {"Read_Buffered, Ignore", false, mrIgnore, 2},
      {"Read_Buffered, Ignore All", false, mrAll, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedInteraction ui;
    TMemoryDrive d(Numbered_Sectors(200));
    d.Fail_Reads({40}, 23);
    uint16_t code = 0;
    // The failed fill [10, 73], placed without a question; 74 on lies in a good fill.
    ASSERT_EQ(d.Get_Read_Ptr_Quiet(10, code), nullptr);
    // Answers are queued only after the quiet fill, so they are used by the reads below.
    for (int i = 0; i < c.asked; ++i) ui.Answer(c.answer);
    Bytes buf(4 * kDriveSectorSize, 0x77);
    code = 0;
    const bool ok = c.via_get_read_ptr ? d.Read_Via_Get_Read_Ptr(72, 4, buf.data(), code)
                                       : d.Read_Buffered(72, 4, buf.data(), code);
    EXPECT_TRUE(ok) << "ignored";
    EXPECT_EQ(code, 23) << "sectors 72 and 73 are not the drive's";
    EXPECT_EQ(buf[0], 0xEE);
    EXPECT_EQ(buf[kDriveSectorSize], 0xEE);
    EXPECT_EQ(Sector_Number(buf.data() + 2 * kDriveSectorSize), 74);
    EXPECT_EQ(Sector_Number(buf.data() + 3 * kDriveSectorSize), 75);
    // Each queued answer matched exactly one dialog.
    EXPECT_EQ(ui.Messages.size(), static_cast<size_t>(c.asked));
    // The good part alone is clean.
    ASSERT_TRUE(c.via_get_read_ptr ? d.Read_Via_Get_Read_Ptr(74, 2, buf.data(), code)
                                   : d.Read_Buffered(74, 2, buf.data(), code));
    EXPECT_EQ(code, 0);
  }
}

TEST(TLowLevelDrive, CacheStatusOfOneSector) {
  TMemoryDrive d(Numbered_Sectors(100));
  uint16_t code = 0;
  // Loads the fill holding sector 10, which also holds sector 12.
  ASSERT_NE(d.Get_Read_Ptr(10, code), nullptr);
  // Sector 12 is marked stale, so the device change below is seen on the next read.
  EXPECT_TRUE(d.Set_Cache_Status(12, sd_RDirty));
  d.Bytes()[12 * 512] = 0xAB;
  EXPECT_EQ(d.GetByte(12 * 512), 0xAB) << "a stale sector is read again";
  // On a 100-sector drive, 100 and -1 are outside the range and are refused.
  EXPECT_FALSE(d.Set_Cache_Status(100, sd_RDirty));
  EXPECT_FALSE(d.Set_Cache_Status(-1, sd_RDirty));
}

// --- writing and the access mode ---

TEST(TLowLevelDrive, WritingDependsOnTheAccessMode) {
  Bytes data(2 * kDriveSectorSize, 0x5C);
  uint16_t code = 0;
  {
    TMemoryDrive d(Numbered_Sectors(10));
    // Read-only is the default mode when no TScopedAccessMode is active.
    EXPECT_EQ(Access_Mode(), am_ReadOnly) << "the program's mode";
    EXPECT_FALSE(d.Write(3, 1, data.data(), code));
    EXPECT_EQ(code, 0xFE00);
    // A zero-sector write succeeds without reaching the device, as WriteCalls stays 0.
    EXPECT_TRUE(d.Write(3, 0, data.data(), code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(d.WriteCalls, 0);
  }
  {
    TScopedAccessMode rw(am_ReadWrite);
    TMemoryDrive d(Numbered_Sectors(10));
    const uint8_t* p = nullptr;
    // Loads a 64-sector read-ahead window from sector 0. The GetByte below fills the sector cache,
    // so both caches hold sector 3 before the write.
    ASSERT_TRUE(d.Read_Fast(64, 0, false, p, code));
    EXPECT_EQ(d.GetByte(3 * 512), 3);
    ASSERT_TRUE(d.Write(3, 2, data.data(), code));
    EXPECT_EQ(d.Bytes()[4 * 512 + 511], 0x5C);
    ASSERT_TRUE(d.Read_Fast(64, 3, false, p, code));
    EXPECT_EQ(p[0], 0x5C) << "the read-ahead window is not stale";
    EXPECT_EQ(d.GetByte(3 * 512), 0x5C) << "nor is the sector cache";
    // Sectors 9 and 10 of a 10-sector drive: the range runs one past the end.
    EXPECT_FALSE(d.Write(9, 2, data.data(), code));
    EXPECT_EQ(code, 0xFF04);
    // A negative count gives the generic 0xFFFF.
    EXPECT_FALSE(d.Write(0, -1, data.data(), code));
    EXPECT_EQ(code, 0xFFFF);
  }
}

TEST(TLowLevelDrive, VirtualWritesStayInTheOverlay) {
  TScopedAccessMode virt(am_Virtual);
  TMemoryDrive d(Numbered_Sectors(20000));
  Bytes data(2 * kDriveSectorSize, 0x3D);
  Bytes buf(3 * kDriveSectorSize);
  uint16_t code = 0;
  ASSERT_TRUE(d.Write(5, 2, data.data(), code));
  // In virtual mode the device is never written, and its bytes stay as they were.
  EXPECT_EQ(d.WriteCalls, 0);
  EXPECT_EQ(d.Bytes()[5 * 512], 5);
  // The read mixes device sector 4 with overlay sectors 5 and 6.
  ASSERT_TRUE(d.Read(4, 3, buf.data(), code));
  EXPECT_EQ(Sector_Number(buf.data()), 4);
  EXPECT_EQ(buf[512], 0x3D);
  EXPECT_EQ(buf[1024 + 511], 0x3D);
  EXPECT_EQ(d.GetByte(6 * 512), 0x3D);

  // The overlay takes a write whole or not at all.
  Bytes many(9999 * kDriveSectorSize, 0x01);
  // Two sectors are already held, and 2 + 9,999 is refused while 2 + 9,998 fits. The figures match
  // a 10,000-sector limit. A refused write adds nothing, so the count stays 2.
  EXPECT_FALSE(d.Write(100, 9999, many.data(), code));
  EXPECT_EQ(code, 0xFE03);
  EXPECT_EQ(d.Get_VTree().Count(), 2);
  EXPECT_TRUE(d.Write(100, 9998, many.data(), code));
  // Sectors 5 and 6 are already held, so this write needs no new room, but a new sector 0 does not
  // fit.
  EXPECT_TRUE(d.Write(5, 2, data.data(), code)) << "rewriting held sectors needs no room";
  EXPECT_FALSE(d.Write(0, 1, data.data(), code));
  EXPECT_EQ(code, 0xFE03);
}

TEST(TLowLevelDrive, LockNestsAndOnlyTheOutermostReachesTheDevice) {
  TLogCapture log;
  TMemoryDrive d({});
  EXPECT_TRUE(d.Lock());
  EXPECT_TRUE(d.Lock());
  // Only the outermost Lock reaches the device.
  EXPECT_EQ(d.LockCalls, 1);
  EXPECT_EQ(d.Get_LockLevel(), 2);
  EXPECT_TRUE(d.Unlock());
  EXPECT_EQ(d.UnlockCalls, 0);
  EXPECT_TRUE(d.Unlock());
  EXPECT_EQ(d.UnlockCalls, 1);
  EXPECT_EQ(d.Get_LockLevel(), 0);
  // Unlocking at level 0 throws instead of returning false.
  try {
    d.Unlock();
    ADD_FAILURE() << "no exception";
  } catch (const ENotifyException& e) {
    EXPECT_EQ(e.Message(), "UNLOCK: Invalid lock level: 0 (XR#1554)");
  }

  // A refused device lock leaves the level at 0 and writes no log line.
  d.LockResult = false;
  EXPECT_FALSE(d.Lock());
  EXPECT_EQ(d.Get_LockLevel(), 0);
  d.LockResult = true;
  // A throwing device lock is caught: it returns false, leaves the level at 0 and is logged.
  d.LockThrows = true;
  EXPECT_FALSE(d.Lock());
  EXPECT_EQ(d.Get_LockLevel(), 0);
  d.LockThrows = false;
  ASSERT_TRUE(d.Lock());
  // A throwing unlock keeps the level at 1, so the lock is still counted as held.
  d.UnlockThrows = true;
  EXPECT_FALSE(d.Unlock());
  EXPECT_EQ(d.Get_LockLevel(), 1);
  // Only the two exceptions produced log lines.
  EXPECT_EQ(log.Lines,
            (std::vector<std::string>{"Lock error: device busy", "Unlock error: device gone"}));
}

// --- failure accounting and checks ---

TEST(TLowLevelDrive, FailedTransfersAreCountedAndLogged) {
  std::vector<std::string> lines;
  // Log lines go to this callback instead of the program log.
  TMemoryDrive d(Numbered_Sectors(10), "memory", 2,
                 [&](const std::string& line) { lines.push_back(line); });
  d.Fail_Reads({5}, 23);
  Bytes buf(2 * kDriveSectorSize);
  uint16_t code = 0;
  // The read of 4..5 fails at sector 5, and one line per failed transfer names the operation, the
  // LBA and the count.
  EXPECT_FALSE(d.Read(4, 2, buf.data(), code));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Error 23 in memory: during ReadLba: LBA=4, Cnt=2");
  EXPECT_EQ(lines[1], "!divert!Bad sectors >= 1");
  // 99 more failures bring the count to 100. The "!divert!" line appears only when the count
  // reaches 1, 10 and 100.
  for (int i = 1; i < 100; ++i) d.Post_Error_Message(0, ioop_WriteLogicalCHS, -1, 1, 2, 3, 1, 5);
  EXPECT_EQ(d.Get_BadReadWriteAttempts(), 100);
  std::vector<std::string> diverted;
  for (const std::string& line : lines)
    if (line.starts_with("!divert!")) diverted.push_back(line);
  EXPECT_EQ(diverted,
            (std::vector<std::string>{"!divert!Bad sectors >= 1", "!divert!Bad sectors >= 10",
                                      "!divert!Bad sectors >= 100"}));
  EXPECT_EQ(lines[2], "Error 5 in memory: during WriteLogicalCHS: LBA=-1, Cnt=1");
  // Traced example: 100 failures minus the 97 passed give 3 errors, and 3 of 200 is 1.50%. A total
  // of 0 gives 0.00%.
  EXPECT_EQ(d.Read_Error_Stat(97, 200), "Read errors: 3 (1.50% of read data is bad)");
  EXPECT_EQ(d.Read_Error_Stat(100, 0), "Read errors: 0 (0.00% of read data is bad)");
}

TEST(TLowLevelDrive, FailedTransfersGoToTheProgramLogWithoutACallback) {
  TLogCapture log;
  // The diverted list is process-wide, so only its growth during this test is checked.
  const size_t diverted_before = Diverted_Log_Lines().size();
  TMemoryDrive d(Numbered_Sectors(10));
  d.Fail_Reads({0}, 21);
  Bytes buf(kDriveSectorSize);
  uint16_t code = 0;
  EXPECT_FALSE(d.Read(0, 1, buf.data(), code));
  // Without a callback the count line carries no "!divert!" prefix and is also added to the
  // diverted list.
  EXPECT_EQ(log.Lines, (std::vector<std::string>{"Error 21 in memory: during ReadLba: LBA=0, Cnt=1",
                                                 "Bad sectors >= 1"}));
  ASSERT_EQ(Diverted_Log_Lines().size(), diverted_before + 1);
  EXPECT_EQ(Diverted_Log_Lines().back(), "Bad sectors >= 1");
}

TEST(TLowLevelDrive, SizeCheckWarnsAboutSuspiciousSizes) {
  const struct {
    int64_t sectors;
    // mrNone means no dialog is expected and no answer is queued.
    int answer;  // mrNone: no dialog
    bool result;
    const char* title;
  } cases[] = {
      {16450560, mrOk, true, "Suspicious drive size (XR#1154)"},
      {16450560, mrCancel, false, "Suspicious drive size (XR#1154)"},
      {268435456, mrOk, true, "Suspicious drive size (XR#1160)"},
      {268435455, mrCancel, false, "Suspicious drive size (XR#1160)"},
      {0, mrCancel, false, "Drive not accessible (XR#1166)"},
      {16450561, mrNone, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sectors);
    TScriptedInteraction ui;
    if (c.answer != mrNone) ui.Answer(c.answer);
    TSizeOnlyDrive d(c.sectors);
    EXPECT_EQ(d.Size_Check(), c.result);
    ASSERT_EQ(ui.Messages.size(), c.answer != mrNone ? 1u : 0u);
    if (c.answer == mrNone) continue;
    const TMessageRequest& m = ui.Messages[0];
    EXPECT_EQ(m.Title, c.title);
    // A drive without sectors gets an error dialog with only Cancel, and the other cases get a
    // warning with OK and Cancel.
    if (c.sectors == 0) {
      EXPECT_EQ(m.Msg, "This drive does not contain any sectors.");
      EXPECT_EQ(m.Kind, TMsgDlgType::mtError);
      EXPECT_EQ(m.Buttons, static_cast<TMsgDlgButtons>(mbCancel));
    } else {
      EXPECT_EQ(m.Kind, TMsgDlgType::mtWarning);
      EXPECT_EQ(m.Buttons, static_cast<TMsgDlgButtons>(mbOK | mbCancel));
    }
  }
}

TEST(TLowLevelDrive, ReadFastRefusesAnEmptyWindow) {
  TMemoryDrive d(Numbered_Sectors(10));
  const uint8_t* p = nullptr;
  uint16_t code = 0;
  // A window of 0 sectors fails an assertion.
  EXPECT_THROW(d.Read_Fast(0, 3, false, p, code), EAssertionFailed);
  // A window larger than the drive reads what there is.
  ASSERT_TRUE(d.Read_Fast(64, 3, true, p, code));
  EXPECT_EQ(Sector_Number(p), 3);
  EXPECT_EQ(d.Get_TotalRead(), 10);
}

}  // namespace
}  // namespace quarvel::testing
