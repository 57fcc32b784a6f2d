// A whole-drive evaluation gives the same cells, and the same data file, whatever the number of
// workers and wherever their runs begin, also where sectors cannot be read; cancelled, it keeps
// only correct cells, and resumed, it ends where an uninterrupted run ends.
#include "engine/whole_drive_evaluation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "drive/low_level_drive.h"
#include "engine/cls_cache.h"
#include "engine/colors.h"
#include "engine/read_ahead_model.h"
#include "engine/sector_statistics.h"
#include "fixtures/scripted_interaction.h"
#include "fixtures/test_files.h"
#include "pattern_sectors.h"
#include "pb_hdl_support.h"

namespace quarvel {
namespace {

using testing::Fill_Sector;
using testing::TScriptedInteraction;
using testing::TTempFolder;

constexpr uint32_t kAll = (1u << kViewCount) - 1;

// A data file in one read (they hold megabytes of cells).
std::vector<uint8_t> Read_File(const std::string& name) {
  std::ifstream in(name, std::ios::binary | std::ios::ate);
  std::vector<uint8_t> bytes(static_cast<size_t>(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// Sectors of Fill_Sector; sectors of Bad cannot be read.
class TPatternDrive : public testing::TZeroDrive {
 public:
  TPatternDrive(int64_t Sectors, std::set<int64_t> Bad)
      : TZeroDrive(Sectors), fBad(std::move(Bad)) {}
  std::unique_ptr<TLowLevelDrive> Duplicate_Instance() const override {
    auto copy = std::make_unique<TPatternDrive>(Total_Sectors(), fBad);
    copy->fParallel = fParallel;
    copy->fDuplicates = fDuplicates;
    if (fDuplicates) ++*fDuplicates;
    return copy;
  }
  bool _Read(int64_t LBA, int32_t Count, uint8_t* Buf, uint16_t& ErrCode) override {
    const auto bad = fBad.lower_bound(LBA);
    if (bad != fBad.end() && *bad < LBA + Count) {
      std::memset(Buf, 0xEE, static_cast<size_t>(Count) * kSectorSize);
      ErrCode = 23;
      return false;
    }
    for (int32_t i = 0; i < Count; ++i) Fill_Sector(LBA + i, Buf + i * kSectorSize);
    ErrCode = 0;
    return true;
  }
  bool Reads_In_Parallel() const override { return fParallel; }
  const char* ClassName() const override { return "TPatternDrive"; }

  bool fParallel = true;
  std::atomic<int>* fDuplicates = nullptr;

 private:
  std::set<int64_t> fBad;
};

// Unreadable sectors where read-ahead windows start and end, alone and in clusters, and the
// drive's last sector.
std::set<int64_t> Bad_Sectors(int64_t total) {
  std::set<int64_t> bad = {5, 63, 64, 126, 127, 128, 190, 500, 701, 702, 703, total - 1};
  for (int64_t s = 800; s < 830; ++s) bad.insert(s);
  std::mt19937_64 random(7);
  for (int i = 0; i < 10; ++i) bad.insert(static_cast<int64_t>(random() % total));
  return bad;
}

class WholeDrive : public ::testing::Test {
 protected:
  // The data file of a run over Drive (windowed From..To when To >= 0).
  std::vector<uint8_t> Data_File(TLowLevelDrive& drive, uint32_t views, int jobs, int64_t run,
                                 const std::string& name) {
    TColors colors(&drive, kViewCount);
    colors.Set_Run_Length(run);
    colors.Analyze_Whole_Drive(views, jobs);
    colors.Save_Data(folder / name);
    return Read_File(folder / name);
  }

  TScriptedInteraction ui;
  TTempFolder folder;
};

TEST_F(WholeDrive, OneWorkerFindsWhatRequestsOneByOneFind) {
  // With nothing cached yet, the run gives every cell Get_Item gives when asked sector by
  // sector and view by view, read errors and their zero-filled windows included.
  const int64_t total = 1000;
  for (const uint32_t views : {kAll, 0x02u, 0x06u, 0x03u, 0x19u, 0x08u}) {
    TPatternDrive drive(total, Bad_Sectors(total));
    TColors reference(&drive, kViewCount);
    for (int64_t s = 0; s < total; ++s)
      for (int v = 0; v < kViewCount; ++v)
        if (views & (1u << v)) reference.Get_Item(s, v);
    reference.Save_Data(folder / "reference.qvd");
    TPatternDrive fresh(total, Bad_Sectors(total));
    EXPECT_EQ(Read_File(folder / "reference.qvd"), Data_File(fresh, views, 1, 0, "one.qvd"))
        << views;
  }
}

TEST_F(WholeDrive, AnyNumberOfWorkersWritesTheSameDataFile) {
  const int64_t total = 1000;
  const struct {
    uint32_t views;
    int jobs;
    int64_t run;
  } cases[] = {
      {kAll, 2, 64},   {kAll, 3, 63},  {kAll, 4, 1000}, {kAll, 2, 1},     {0x02u, 2, 100},
      {0x06u, 3, 127}, {0x03u, 2, 65}, {0x19u, 4, 64},  {0x08u, 2, 5000}, {kAll, 8, 333},
  };
  for (const auto& c : cases) {
    TPatternDrive one_drive(total, Bad_Sectors(total));
    TPatternDrive many_drive(total, Bad_Sectors(total));
    const auto one = Data_File(one_drive, c.views, 1, 0, "one.qvd");
    const auto many = Data_File(many_drive, c.views, c.jobs, c.run, "many.qvd");
    EXPECT_EQ(one, many) << c.views << " " << c.jobs << " " << c.run;
  }
}

TEST_F(WholeDrive, WindowedDriveAndRunsAcrossBlocks) {
  // A window of a larger drive, cells already known for most of it (as after loading a data
  // file), so that runs begin and end on both sides of the block boundaries at 1,000,000 and
  // 2,000,000 cells; unreadable sectors sit right at them.
  const int64_t from = 1000;
  const int64_t to = from + 2000399;
  std::set<int64_t> bad = {from + 999999,
                           from + 1000000,
                           from + 1000064,
                           from + 1999936,
                           from + 2000000,
                           from + 2000001,
                           to};
  const auto prefill = [&](TColors& colors) {
    for (int64_t rel = 0; rel <= to - from; ++rel) {
      const bool near = (rel > 999500 && rel < 1000700) || rel > 1999700;
      // A few sectors in between stay missing, in some views.
      for (int v = 0; v < kViewCount; ++v)
        if (!near && (rel % 9973 != 0 || v == 2)) colors.Get_Cache().Put_Item(rel, v, 200);
    }
  };
  std::vector<uint8_t> files[2];
  for (const int jobs : {1, 2}) {
    TPatternDrive drive(to + 500, bad);
    drive.Set_Window(true, from, to, "Part");
    TColors colors(&drive, kViewCount);
    prefill(colors);
    colors.Set_Run_Length(jobs == 1 ? 0 : 777);
    colors.Analyze_Whole_Drive(kAll, jobs);
    EXPECT_EQ(3, colors.Get_Cache().Block_Count(1));
    colors.Save_Data(folder / "run.qvd");
    files[jobs - 1] = Read_File(folder / "run.qvd");
  }
  EXPECT_EQ(files[0], files[1]);
}

// Stops a run once one of its workers has read a chosen sector: the worker holds there until
// the stop has been requested, so the others are anywhere in their runs.
class TStopAtSector : public TEvaluationMonitor {
 public:
  explicit TStopAtSector(int64_t Sector) : fSector(Sector) {}
  bool Before_Sector(int64_t Sector) override { return Sector < fSector; }
  bool Poll(int64_t) override {
    if (!Reached) return true;
    // Released on the poll after the one that asked for the stop: the stop is requested by then.
    if (fAsked) Stopped = true;
    fAsked = true;
    return false;
  }
  int64_t fSector;
  const std::thread::id Caller = std::this_thread::get_id();
  std::atomic<bool> Reached{false};
  std::atomic<bool> Stopped{false};

 private:
  bool fAsked = false;
};

class THoldingDrive : public TPatternDrive {
 public:
  THoldingDrive(int64_t Sectors, std::set<int64_t> Bad, TStopAtSector& Stop)
      : TPatternDrive(Sectors, Bad), fBadCopy(std::move(Bad)), fStop(Stop) {}
  std::unique_ptr<TLowLevelDrive> Duplicate_Instance() const override {
    return std::make_unique<THoldingDrive>(Total_Sectors(), fBadCopy, fStop);
  }
  bool _Read(int64_t LBA, int32_t Count, uint8_t* Buf, uint16_t& ErrCode) override {
    // A worker thread waits there for the cancel (the monitor polls every few milliseconds); a
    // run on the calling thread stops before the sector on its own.
    if (std::this_thread::get_id() != fStop.Caller && LBA <= fStop.fSector &&
        fStop.fSector < LBA + Count && !fStop.Reached.exchange(true)) {
      while (!fStop.Stopped) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return TPatternDrive::_Read(LBA, Count, Buf, ErrCode);
  }

 private:
  std::set<int64_t> fBadCopy;
  TStopAtSector& fStop;
};

TEST_F(WholeDrive, CancelKeepsCorrectCellsAndResumingEndsWhereAWholeRunEnds) {
  const int64_t total = 1000;
  TPatternDrive whole_drive(total, Bad_Sectors(total));
  const auto whole = Data_File(whole_drive, kAll, 1, 0, "whole.qvd");
  TColors expected(&whole_drive, kViewCount);
  expected.Load_Data(folder / "whole.qvd");

  std::mt19937_64 random(11);
  for (int round = 0; round < 8; ++round) {
    const int jobs = 1 + round % 3;
    TStopAtSector stop(static_cast<int64_t>(random() % total));
    THoldingDrive drive(total, Bad_Sectors(total), stop);
    TColors colors(&drive, kViewCount);
    {
      TWholeDriveEvaluation run(colors.Get_Cache(), drive, 0, total - 1, kAll);
      run.Set_Run_Length(50 + round * 37);
      run.Run(jobs, stop);
    }
    // What was kept is right, and something is missing.
    int64_t kept = 0;
    for (int64_t s = 0; s < total; ++s)
      for (int v = 0; v < kViewCount; ++v) {
        const uint8_t cell = colors.Get_Cache().Get_Item(s, v);
        if (cell == 0) continue;
        ++kept;
        ASSERT_EQ(expected.Get_Cache().Get_Item(s, v), cell) << round << " " << s << "/" << v;
      }
    EXPECT_LT(kept, total * kViewCount - 20) << round;
    // Saved, loaded into a fresh source and resumed with another number of workers.
    colors.Save_Data(folder / "part.qvd");
    TPatternDrive again(total, Bad_Sectors(total));
    TColors resumed(&again, kViewCount);
    resumed.Load_Data(folder / "part.qvd");
    resumed.Set_Run_Length(90);
    resumed.Analyze_Whole_Drive(kAll, 1 + (round + 1) % 3);
    resumed.Save_Data(folder / "resumed.qvd");
    EXPECT_EQ(whole, Read_File(folder / "resumed.qvd")) << round;
  }
}

TEST_F(WholeDrive, DrivesThatCannotBeReadSideBySideGetOneWorker) {
  std::atomic<int> duplicates{0};
  TPatternDrive drive(5000, {});
  drive.fDuplicates = &duplicates;
  TColors colors(&drive, kViewCount);
  colors.Set_Run_Length(100);
  EXPECT_EQ(4, colors.Whole_Drive_Workers(kAll, 4));
  EXPECT_EQ(1, colors.Whole_Drive_Workers(0, 4));
  // No more workers than runs.
  colors.Set_Run_Length(0);
  EXPECT_EQ(1, colors.Whole_Drive_Workers(kAll, 4));
  drive.fParallel = false;
  colors.Set_Run_Length(100);
  EXPECT_EQ(1, colors.Whole_Drive_Workers(kAll, 4));
  colors.Analyze_Whole_Drive(1u << vwMean, 4);
  EXPECT_EQ(0, duplicates.load());
  drive.fParallel = true;
  colors.Analyze_Whole_Drive(1u << vwEntropy, 3);
  EXPECT_EQ(3, duplicates.load());
}

int64_t Little_Memory() {
  return 2000000;
}

TEST_F(WholeDrive, AsksBeforeARunThatNeedsMoreMemoryThanIsAvailable) {
  // 2,500,000 sectors in three blocks per view: two views need 6,000,000 bytes.
  TPatternDrive drive(2500000, {});
  drive.Set_Window(true, 0, 2499999, "Part");
  for (const int answer : {mrNo, mrYes}) {
    TScriptedInteraction local;
    TColors colors(&drive, kViewCount);
    colors.Set_Memory_Source(&Little_Memory);
    EXPECT_EQ(6000000 + TWholeDriveEvaluation::kWorkerBytes,
              colors.Whole_Drive_Memory((1u << 3) | (1u << 4), 1));
    // Cells already there need nothing more.
    colors.Get_Cache().Put_Item(1500000, 3, 9);
    EXPECT_EQ(5000000 + TWholeDriveEvaluation::kWorkerBytes,
              colors.Whole_Drive_Memory((1u << 3) | (1u << 4), 1));
    EXPECT_EQ(3000000 + 2 * TWholeDriveEvaluation::kWorkerBytes,
              colors.Whole_Drive_Memory(1u << 0, 2));
    local.Answer(answer);
    if (answer == mrYes) {
      local.Press_Escape(false);
      local.Press_Escape(true);  // the run is cancelled at once
      local.Answer(mrYes);
    }
    colors.Analyze_Whole_Drive(1u << 3, 1);
    ASSERT_FALSE(local.Messages.empty());
    EXPECT_EQ(
        "Evaluating the whole drive takes 1.94 MB of memory for its values, but only 1.91 MB "
        "are available.\rDo you want to start it all the same?",
        local.Messages[0].Msg);
    EXPECT_EQ(mbYes | mbNo, local.Messages[0].Buttons);
    // No: nothing started, not even the wait window.
    EXPECT_EQ(answer == mrYes, !local.WaitTexts.empty());
    EXPECT_EQ(answer == mrYes, colors.Get_Cache().Get_Item(0, 3) != 0);
    EXPECT_EQ(0, colors.Get_Cache().Get_Item(1, 3));
    EXPECT_EQ(9, colors.Get_Cache().Get_Item(1500000, 3));
  }
}

TEST(ReadAheadModel, SteppingOverEqualsPlayingEverySector) {
  std::mt19937_64 random(3);
  for (int round = 0; round < 400; ++round) {
    const uint32_t views = static_cast<uint32_t>(random() % 32);
    const int64_t total = 1 + static_cast<int64_t>(random() % 5000);
    const int64_t start = static_cast<int64_t>(random() % (total + 1)) - 1;
    const int64_t first = static_cast<int64_t>(random() % total);
    const int64_t last = first + static_cast<int64_t>(random() % (total - first + 2));
    TReadAheadModel fast(views, total, start);
    TReadAheadModel slow(views, total, start);
    fast.Pass_Sectors(first, last);
    for (int64_t s = first; s < last; ++s) slow.Pass_Sector(s);
    ASSERT_EQ(slow.Start(), fast.Start())
        << views << " " << total << " " << start << " " << first << " " << last;
  }
}

TEST(ReadAheadModel, FollowsTheWindowOfOneByOneRequests) {
  // Views 1 and 2: the next sector's request moves the window forward, the following view's
  // request moves it back, so the windows start 63 sectors apart.
  TReadAheadModel model(0x06u, 1000, -1);
  model.Pass_Sectors(0, 1);
  EXPECT_EQ(0, model.Start());
  model.Pass_Sectors(1, 64);
  EXPECT_EQ(63, model.Start());
  model.Pass_Sectors(64, 127);
  EXPECT_EQ(126, model.Start());
  // View 1 alone: 64 apart.
  TReadAheadModel alone(0x02u, 1000, -1);
  alone.Pass_Sectors(0, 64);
  EXPECT_EQ(64, alone.Start());
  // Requests past the drive's end move nothing; a window far behind moves at the first one.
  TReadAheadModel end(0x02u, 100, 20);
  end.Pass_Sectors(99, 100);
  EXPECT_EQ(99, end.Start());
  // A crossing of billions of sectors arrives where the window of the last sector passed
  // stands: at the multiple of 63 at or below it.
  const int64_t last = (int64_t{1} << 34) - 1000;
  TReadAheadModel big(0x1Fu, int64_t{1} << 34, -1);
  big.Pass_Sectors(0, last);
  EXPECT_EQ((last - 1) / 63 * 63, big.Start());
}

}  // namespace
}  // namespace quarvel
