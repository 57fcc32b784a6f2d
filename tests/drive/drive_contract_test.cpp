// The contract of every drive class, run here for TMemoryDrive; other drive classes instantiate
// the same suite (see fixtures/drive_contract.h).
#include "fixtures/drive_contract.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "fixtures/memory_drive.h"
#include "fixtures/scripted_interaction.h"
#include "foundation/exceptions.h"

namespace quarvel::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// Last valid sector of the 200-sector contract drive, used to build ranges that just fit or just
// overrun.
constexpr int64_t kLast = 199;  // DriveContract::kSectors - 1
// First byte offset past the drive's end.
constexpr int64_t kDriveBytes = 200 * kDriveSectorSize;

bool All_Bytes(const uint8_t* p, size_t n, uint8_t value) {
  return std::all_of(p, p + n, [value](uint8_t b) { return b == value; });
}

// The sector numbers of a buffer of numbered sectors.
std::vector<int64_t> Numbers_In(const Bytes& buf) {
  std::vector<int64_t> numbers;
  // Only whole sectors are taken; a trailing partial sector is ignored.
  for (size_t i = 0; i + kDriveSectorSize <= buf.size(); i += kDriveSectorSize)
    numbers.push_back(Sector_Number(buf.data() + i));
  return numbers;
}

std::vector<int64_t> Sector_Run(int64_t first, int64_t count) {
  std::vector<int64_t> numbers;
  // Numbers first through first+count-1, so (5, 3) gives 5, 6, 7.
  for (int64_t s = first; s < first + count; ++s) numbers.push_back(s);
  return numbers;
}

// --- range checks and codes ---

struct RangeCase {
  // Name of the entry point; any name not matched in Call goes to Read_Fast.
  const char* op;
  int64_t lba;
  int32_t count;
  bool ok;
  // Code expected afterwards, 0 on success.
  uint16_t code;
};

// One entry point of the drive, called with a range; returns the result and the code.
bool Call(TLowLevelDrive& d, const RangeCase& c, Bytes& buf, uint16_t& code) {
  const std::string op = c.op;
  if (op == "Read") return d.Read(c.lba, c.count, buf.data(), code);
  if (op == "Read_Buffered") return d.Read_Buffered(c.lba, c.count, buf.data(), code);
  if (op == "Get_Read_Ptr") return d.Get_Read_Ptr(c.lba, code) != nullptr;
  // Starts non-null so the check below can see that a failing Read_Fast resets the pointer.
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&c);  // must be cleared
  // A 64-sector forward window; only the range check matters here.
  const bool ok = d.Read_Fast(64, c.lba, false, p, code);
  EXPECT_EQ(ok, p != nullptr) << "Read_Fast pointer must exist exactly on success";
  return ok;
}

TEST_P(DriveContract, RangeChecksGiveOutOfRangeWithoutTouchingTheDevice) {
  // 0xFF04 is the out-of-range code for all four entry points. A zero count succeeds even at -5 or
  // past the end. INT64_MAX - 1 + 4 would overflow, so that row checks that the end test cannot
  // wrap.
  const RangeCase cases[] = {
      {"Read", -1, 1, false, 0xFF04},
      {"Read", kLast, 2, false, 0xFF04},
      {"Read", kLast + 1, 1, false, 0xFF04},
      {"Read", INT64_MAX - 1, 4, false, 0xFF04},
      {"Read", kLast, 1, true, 0},
      {"Read", -5, 0, true, 0},
      {"Read_Buffered", -1, 1, false, 0xFF04},
      {"Read_Buffered", kLast, 2, false, 0xFF04},
      {"Read_Buffered", kLast, 1, true, 0},
      {"Read_Buffered", kLast + 7, 0, true, 0},
      {"Get_Read_Ptr", -1, 1, false, 0xFF04},
      {"Get_Read_Ptr", kLast + 1, 1, false, 0xFF04},
      {"Get_Read_Ptr", kLast, 1, true, 0},
      {"Read_Fast", -1, 1, false, 0xFF04},
      {"Read_Fast", kLast + 1, 1, false, 0xFF04},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(std::string(c.op) + " " + std::to_string(c.lba) + "+" + std::to_string(c.count));
    auto d = Make();
    Bytes buf(4 * kDriveSectorSize, 0x5A);
    // 0x1234 is a sentinel that every row expects the call to overwrite, with 0 on success.
    uint16_t code = 0x1234;
    EXPECT_EQ(Call(*d, c, buf, code), c.ok);
    EXPECT_EQ(code, c.code);
    if (!c.ok) {
      // TotalRead counts sectors requested of the device, so zero proves the range check came
      // first.
      EXPECT_EQ(d->Get_TotalRead(), 0) << "a refused range must not reach the device";
      const std::string op = c.op;
      // Read leaves the buffer alone; Read_Buffered clears the sectors asked for.
      if (op == "Read") {
        EXPECT_TRUE(All_Bytes(buf.data(), buf.size(), 0x5A));
      } else if (op == "Read_Buffered") {
        EXPECT_TRUE(All_Bytes(buf.data(), static_cast<size_t>(c.count) * kDriveSectorSize, 0));
      }
    }
  }
}

// A negative count throws ENotifyException instead of returning. The tag in the text tells Read
// (1248) from Read_Buffered (1218), and the code is set to 0xFFFF before the throw.
TEST_P(DriveContract, NegativeCountRaisesWithItsLocationTag) {
  auto d = Make();
  Bytes buf(kDriveSectorSize);
  const std::string drive_no = std::to_string(d->Get_No());
  const struct {
    std::function<bool(uint16_t&)> call;
    std::string message;
  } cases[] = {
      {[&](uint16_t& code) { return d->Read(0, -1, buf.data(), code); },
       "Trying to read invalid number of sectors (-1) on drive " + drive_no + " (XR#1248)"},
      {[&](uint16_t& code) { return d->Read_Buffered(0, -1, buf.data(), code); },
       "Trying to read invalid number of sectors (-1) on drive " + drive_no + " (XR#1218)"},
  };
  for (const auto& c : cases) {
    uint16_t code = 0;
    try {
      c.call(code);
      // Reached only if the call returned normally.
      ADD_FAILURE() << "no exception for " << c.message;
    } catch (const ENotifyException& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_EQ(code, 0xFFFF);
  }
}

// --- contents through every read path ---

TEST_P(DriveContract, EveryReadPathReturnsTheSectorsAsked) {
  auto d = Make();
  uint16_t code = 0;
  Bytes buf(10 * kDriveSectorSize);

  ASSERT_TRUE(d->Read(5, 3, buf.data(), code));
  // Only the first three sectors of the ten-sector buffer were written.
  EXPECT_EQ(Numbers_In(Bytes(buf.begin(), buf.begin() + 3 * kDriveSectorSize)), Sector_Run(5, 3));

  // Across the end of the first cache buffer.
  ASSERT_TRUE(d->Read_Buffered(60, 10, buf.data(), code));
  EXPECT_EQ(Numbers_In(buf), Sector_Run(60, 10));

  // 190..199 ends exactly on the last sector.
  ASSERT_TRUE(d->Read_Via_Get_Read_Ptr(190, 10, buf.data(), code));
  EXPECT_EQ(Numbers_In(buf), Sector_Run(190, 10));

  const uint8_t* p = d->Get_Read_Ptr(150, code);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Sector_Number(p), 150);

  // Byte offset 3*512+100 is byte 100 of sector 3.
  EXPECT_EQ(d->GetByte(3 * 512 + 100), Numbered_Byte(3, 100));
  uint8_t b = 0;
  // 199*512+511 is the drive's last byte.
  EXPECT_TRUE(d->TryGetByte(kLast * 512 + 511, b));
  EXPECT_EQ(b, Numbered_Byte(kLast, 511));

  // Three sectors' worth, starting in the middle of one.
  Bytes bytes(1100);
  // Offsets 3884 to 4983 take 212 bytes of sector 7, all 512 of sector 8 and 376 of sector 9.
  ASSERT_TRUE(d->TryGetBytes(7 * 512 + 300, 1100, bytes.data()));
  for (int i = 0; i < 1100; ++i) {
    const int64_t at = 7 * 512 + 300 + i;
    // Each byte is checked against its own sector and offset, so a misplaced sector boundary shows
    // up.
    ASSERT_EQ(bytes[i], Numbered_Byte(at / 512, static_cast<int>(at % 512))) << i;
  }
}

TEST_P(DriveContract, BytesPastTheEndAreRefused) {
  auto d = Make();
  uint8_t b = 0x77;
  // A failed TryGetByte still writes 0 to its out byte.
  EXPECT_FALSE(d->TryGetByte(kDriveBytes, b));
  EXPECT_EQ(b, 0);
  EXPECT_FALSE(d->TryGetByte(-1, b));
  try {
    // GetByte throws instead. 65284 is 0xFF04, the out-of-range code, and sector 200 is
    // kDriveBytes / 512.
    d->GetByte(kDriveBytes);
    ADD_FAILURE() << "no exception";
  } catch (const ENotifyException& e) {
    EXPECT_EQ(e.Message(),
              "Error 65284 reading sector 200 on " + d->Info_Drive_Letter_Ex() + " (XR#2771)");
  }
  // The part inside the drive is copied, the rest cleared.
  Bytes bytes(600, 0x77);
  // The read starts at byte 412 of sector 199, so bytes 0..99 come from the drive and 100..599 lie
  // past it.
  EXPECT_FALSE(d->TryGetBytes(kDriveBytes - 100, 600, bytes.data()));
  EXPECT_EQ(bytes[0], Numbered_Byte(kLast, 412));
  EXPECT_EQ(bytes[99], Numbered_Byte(kLast, 511));
  EXPECT_TRUE(All_Bytes(bytes.data() + 100, 500, 0));
}

// --- the read-ahead window ---

struct FastStep {
  int64_t sector;
  bool backward;
  int64_t total_read_after;  // sectors the device was asked for so far
};

// With a 64-sector window, forward from 5 reads 5..68, so 69 misses. Backward from 10 cannot start
// below 0 and becomes 0..63. Backward from 199 reads 136..199. Forward from 199 is cut to the
// single last sector.
TEST_P(DriveContract, ReadFastServesWindowsAndReadsOnlyOnAMiss) {
  const struct {
    const char* name;
    std::vector<FastStep> steps;
  } cases[] = {
      {"forward window covers the next 63 sectors",
       {{5, false, 64}, {6, false, 64}, {68, false, 64}, {69, false, 128}}},
      {"a sector before the window is a miss", {{100, false, 64}, {99, false, 128}}},
      {"backward window ends at the sector",
       {{10, true, 64}, {0, false, 64}, {63, false, 64}, {64, false, 128}}},
      {"forward on the last sector reads only that one", {{kLast, false, 1}}},
      {"backward on the last sector reads the 64 ending there",
       {{kLast, true, 64}, {kLast - 63, false, 64}, {kLast - 64, false, 128}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = Make();
    for (const FastStep& step : c.steps) {
      const uint8_t* p = nullptr;
      uint16_t code = 1;
      ASSERT_TRUE(d->Read_Fast(64, step.sector, step.backward, p, code)) << step.sector;
      EXPECT_EQ(code, 0);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(Sector_Number(p), step.sector);
      EXPECT_EQ(p[300], Numbered_Byte(step.sector, 300));
      // A hit leaves the count unchanged; each miss adds the sectors of the new window.
      EXPECT_EQ(d->Get_TotalRead(), step.total_read_after) << "after sector " << step.sector;
    }
  }
}

TEST_P(DriveContract, ReadFastServesAFailedWindowAsZerosUntilItMoves) {
  if (!Can_Fail()) GTEST_SKIP() << "drive class cannot inject read failures";
  auto d = Make({70});
  const uint8_t* p = nullptr;
  uint16_t code = 0;

  // Window 64..127 contains bad sector 70, so the whole 64-sector transfer fails and all 64 count
  // as failed, yet p still points at zeroed data.
  EXPECT_FALSE(d->Read_Fast(64, 64, false, p, code));
  EXPECT_NE(code, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(All_Bytes(p, kDriveSectorSize, 0));
  EXPECT_EQ(d->Get_TotalRead(), 64);
  EXPECT_EQ(d->Get_TotalFail(), 64);

  // Same window: zeros, reported as read, without asking the device again.
  for (int64_t s : {65, 70, 127}) {
    code = 1;
    ASSERT_TRUE(d->Read_Fast(64, s, false, p, code)) << s;
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(All_Bytes(p, kDriveSectorSize, 0)) << s;
  }
  EXPECT_EQ(d->Get_TotalRead(), 64);

  // Just past it: a new read.
  ASSERT_TRUE(d->Read_Fast(64, 128, false, p, code));
  EXPECT_EQ(Sector_Number(p), 128);
  EXPECT_EQ(d->Get_TotalRead(), 128);
}

// --- the sector cache ---

TEST_P(DriveContract, ReadBufferedFillsTheCacheOnceForNearbySectors) {
  auto d = Make();
  Bytes buf(kDriveSectorSize);
  uint16_t code = 0;
  ASSERT_TRUE(d->Read_Buffered(10, 1, buf.data(), code));
  EXPECT_EQ(d->Get_TotalRead(), 64) << "one fill of [10, 73]";
  // 73 is the last sector of that fill; 74 below is the first past it.
  ASSERT_TRUE(d->Read_Buffered(73, 1, buf.data(), code));
  EXPECT_EQ(Sector_Number(buf.data()), 73);
  const uint8_t* p = d->Get_Read_Ptr(20, code);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Sector_Number(p), 20);
  EXPECT_EQ(d->Get_TotalRead(), 64) << "hits must not reach the device";
  ASSERT_TRUE(d->Read_Buffered(74, 1, buf.data(), code));
  // A second fill of 64 sectors.
  EXPECT_EQ(d->Get_TotalRead(), 128);
}

TEST_P(DriveContract, ReadBufferedAsksTheErrorPolicyForABadSector) {
  if (!Can_Fail()) GTEST_SKIP() << "drive class cannot inject read failures";
  // Bad sector 10 fails the fill 10..73. Ignore returns true but asks again on each read of that
  // fill. Ignore All stops asking and keeps returning true. Cancel returns false for the fill
  // without asking again. In every case the code is nonzero after the first read.
  const struct {
    const char* name;
    int answer;
    bool first_result;
    bool asks_again;  // the next read of a sector of the failed fill shows the dialog
    bool second_result;
  } cases[] = {
      {"Ignore", mrIgnore, true, true, true},
      {"Ignore All", mrAll, true, false, true},
      {"Cancel", mrCancel, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TScriptedInteraction ui;
    auto d = Make({10});
    Bytes buf(kDriveSectorSize);
    uint16_t code = 0;
    ui.Answer(c.answer);
    EXPECT_EQ(d->Read_Buffered(10, 1, buf.data(), code), c.first_result);
    EXPECT_NE(code, 0);
    ASSERT_EQ(ui.Messages.size(), 1u);
    EXPECT_NE(ui.Messages[0].Msg.find("reading sector 10 on"), std::string::npos);
    EXPECT_EQ(ui.Messages[0].Kind, TMsgDlgType::mtWarning);

    // The whole fill failed, so its other sectors carry the same error.
    if (c.asks_again) ui.Answer(c.answer);
    EXPECT_EQ(d->Read_Buffered(11, 1, buf.data(), code), c.second_result);
    EXPECT_EQ(ui.Messages.size(), c.asks_again ? 2u : 1u);
    // Sectors 11 and 12 are served from the failed fill's remembered outcome, not from a second
    // device read.
    EXPECT_EQ(d->Get_TotalRead(), 64) << "a failed fill is not retried";
    if (c.asks_again) ui.Answer(c.answer);
    EXPECT_EQ(d->Get_Read_Ptr(12, code) != nullptr, c.second_result);
    EXPECT_EQ(ui.Messages.size(), c.asks_again ? 3u : 1u);

    // Sectors outside the failed fill are unaffected.
    ASSERT_TRUE(d->Read_Buffered(150, 1, buf.data(), code));
    EXPECT_EQ(Sector_Number(buf.data()), 150);

    // After the reset, even the Ignore All and Cancel cases show the dialog again for sector 12.
    d->Reset_IOErrorHandler();
    ui.Answer(mrIgnore);
    EXPECT_TRUE(d->Read_Buffered(12, 1, buf.data(), code)) << "the reset policy asks again";
  }
}

// --- statistics ---

TEST_P(DriveContract, StatisticsCountSectorsAndFailedTransfers) {
  if (!Can_Fail()) GTEST_SKIP() << "drive class cannot inject read failures";
  auto d = Make({7});
  Bytes buf(10 * kDriveSectorSize);
  uint16_t code = 0;
  // 20..29 reads 10. 5..14 contains bad sector 7: 10 read, 10 failed. The refused range adds
  // nothing. 0..7 contains 7: 8 read, 8 failed. That gives 28 read, 18 failed and 2 failed
  // transfers.
  EXPECT_TRUE(d->Read(20, 10, buf.data(), code));
  EXPECT_FALSE(d->Read(5, 10, buf.data(), code));
  EXPECT_NE(code, 0);
  EXPECT_FALSE(d->Read(kLast, 5, buf.data(), code)) << "refused range";
  EXPECT_FALSE(d->Read(0, 8, buf.data(), code));
  EXPECT_EQ(d->Get_TotalRead(), 28);
  EXPECT_EQ(d->Get_TotalFail(), 18);
  EXPECT_EQ(d->Get_BadReadWriteAttempts(), 2);
}

// --- the boot-sector hash ---

TEST_P(DriveContract, ReadingSectorZeroHashesIt) {
  Bytes content(DriveContract::kSectors * kDriveSectorSize, 0);
  content[kDriveSectorSize] = 1;  // sector 1 differs, so only sector 0 can give these values
  auto d = Make_From(content);
  // Nothing is hashed until sector 0 has been read.
  EXPECT_EQ(d->Get_Md5Hash(), "");
  // Without a read of sector 0 the CRC fetches it first.
  EXPECT_EQ(d->Get_CRC32_Bootsector(), 0x4D558A87u);
  EXPECT_EQ(d->Get_Md5Hash(), "bf619eac0cdf3f68d496ea9344137e8b");
  // The signature joins the class name, the 200 sectors and the boot-sector CRC in decimal:
  // 0x4D558A87 is 1297451655.
  EXPECT_EQ(d->Get_Signature(), std::string(d->ClassName()) + ":200:1297451655");
  EXPECT_EQ(d->Get_CRC32(0, -1), 0x4D558A87u);
}

TEST_P(DriveContract, AFailedReadOfSectorZeroLeavesErrorAsHash) {
  if (!Can_Fail()) GTEST_SKIP() << "drive class cannot inject read failures";
  // Sector 0 is bad, so the read of 0..1 fails.
  auto d = Make({0});
  Bytes buf(2 * kDriveSectorSize);
  uint16_t code = 0;
  EXPECT_FALSE(d->Read(0, 2, buf.data(), code));
  // The failure is stored as the hash, and the CRC and signature carry -1 instead of a value.
  EXPECT_EQ(d->Get_Md5Hash(), "ERROR");
  EXPECT_EQ(static_cast<int32_t>(d->Get_CRC32_Bootsector()), -1);
  EXPECT_EQ(d->Get_Signature(), std::string(d->ClassName()) + ":200:-1");
}

// --- TMemoryDrive ---

class TMemoryDriveFactory : public TDriveContractFactory {
 public:
  std::string Name() const override { return "MemoryDrive"; }
  std::unique_ptr<TLowLevelDrive> Make(const std::vector<uint8_t>& Content,
                                       const std::set<int64_t>& Bad) override {
    auto drive = std::make_unique<TMemoryDrive>(Content);
    // The suite's bad sectors are handed to the memory drive so that reads covering them fail.
    drive->Fail_Reads(Bad, 23);
    return drive;
  }
  // True enables the tests that call Make with bad sectors; without it they skip.
  bool Can_Fail_Reads() const override { return true; }
};

// Runs every DriveContract test once for the memory drive, each named by Drive_Contract_Name.
INSTANTIATE_TEST_SUITE_P(Memory, DriveContract,
                         ::testing::Values(std::make_shared<TMemoryDriveFactory>()),
                         Drive_Contract_Name);

}  // namespace
}  // namespace quarvel::testing
