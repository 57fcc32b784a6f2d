// A first paint of points whose cells are not cached evaluates them on several workers, with
// the cells, the picture and the drive's read-ahead window a paint asking point by point gets:
// sampled points, cells already cached, unreadable sectors and their zero-filled windows
// included. Cancelled, it keeps the cells of the points up to where it stopped, which are those
// a paint stopped there keeps.
#include "engine/point_evaluation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "drive/low_level_drive.h"
#include "engine/colors.h"
#include "engine/evaluation_monitor.h"
#include "engine/pb_hdl.h"
#include "engine/read_ahead_reader.h"
#include "engine/sector_statistics.h"
#include "fixtures/memory_drive.h"
#include "fixtures/scripted_interaction.h"
#include "pattern_sectors.h"
#include "pb_hdl_support.h"

namespace quarvel {
namespace {

using testing::Pattern_Bytes;
using testing::TMapRig;
using testing::TScriptedInteraction;

// A drive a map of 200 x 100 points can scroll on (the paint tests), and a smaller one.
constexpr int64_t kSectors = 40000;
constexpr int64_t kSmall = 6000;

const std::vector<uint8_t>& Drive_Bytes(int64_t Count) {
  static const std::vector<uint8_t> large = Pattern_Bytes(kSectors);
  static const std::vector<uint8_t> small = Pattern_Bytes(kSmall);
  return Count == kSmall ? small : large;
}

// Unreadable sectors: alone, at read-ahead window edges and in clusters longer than a window.
std::set<int64_t> Bad_Sectors(int64_t Count) {
  std::set<int64_t> bad = {0, 63, 64, 130, 2000, 2001, 4095, 4096, Count - 1};
  for (int64_t s = 3000; s < 3100; ++s) bad.insert(s);
  std::mt19937_64 random(5);
  for (int i = 0; i < 40; ++i) bad.insert(static_cast<int64_t>(random() % Count));
  return bad;
}

std::unique_ptr<TMemoryDrive> Make_Drive(int64_t Count) {
  auto drive = std::make_unique<TMemoryDrive>(Drive_Bytes(Count));
  drive->Fail_Reads(Bad_Sectors(Count), 23);
  return drive;
}

// Cells a test puts in the cache before painting: every Every-th sector gets one.
void Prefill(TColors& Colors, int View, int64_t Every) {
  if (Every <= 0) return;
  const int64_t total = Colors.Get_Drive()->Total_Sectors();
  for (int64_t s = Colors.Get_FromSector(); s < total; s += Every)
    Colors.Get_Cache().Put_Item(s - Colors.Get_FromSector(), View, 77);
}

// Places the drive's own window before a paint (-1: leaves it empty).
void Place_Window(TLowLevelDrive& Drive, int64_t Start) {
  TReadAheadReader::Move_Drive_Window(Drive, Start);
}

class TGoOn : public TEvaluationMonitor {
 public:
  bool Before_Sector(int64_t) override { return true; }
  bool Poll(int64_t) override { return true; }
};

TEST(PointEvaluation, FindsWhatAPaintAskingPointByPointFinds) {
  TScriptedInteraction ui;
  const struct {
    int view;
    int64_t step;
    int64_t first;
    int64_t last;
    int jobs;
    int64_t run;
    int64_t prefill;
    int64_t window;
    int64_t from;  // window of the drive (0: none)
  } cases[] = {
      {0, 1, 0, 5999, 2, 0, 0, -1, 0},       {1, 1, 0, 5999, 3, 1000, 0, -1, 0},
      {1, 1, 100, 5099, 2, 64, 7, 120, 0},   {2, 1, 5, 4004, 4, 333, 0, 4090, 0},
      {3, 3, 0, 1999, 2, 500, 5, -1, 0},     {1, 70, 0, 84, 3, 7, 0, -1, 0},
      {4, 1, 0, 5999, 2, 1500, 13, 3010, 0}, {1, 2, 10, 2990, 2, 1, 0, 3000, 0},
      {0, 130, 0, 45, 2, 5, 3, 0, 0},        {1, 1, 0, 4500, 2, 777, 64, 63, 1000},
  };
  for (const auto& c : cases) {
    auto one_drive = Make_Drive(kSmall);
    auto many_drive = Make_Drive(kSmall);
    if (c.from > 0) {
      one_drive->Set_Window(true, c.from, kSmall - 1, "Part");
      many_drive->Set_Window(true, c.from, kSmall - 1, "Part");
    }
    const int64_t offset = c.from;
    TColors one(one_drive.get(), kViewCount);
    TColors many(many_drive.get(), kViewCount);
    Prefill(one, c.view, c.prefill);
    Prefill(many, c.view, c.prefill);
    Place_Window(*one_drive, c.window);
    Place_Window(*many_drive, c.window);

    std::vector<uint8_t> expected;
    for (int64_t p = c.first; p <= c.last; ++p)
      expected.push_back(one.Get_Item(offset + p * c.step, c.view));

    TPointEvaluation evaluation(many, c.view, offset, c.step, c.first, c.last);
    evaluation.Set_Run_Points(c.run);
    TGoOn go_on;
    ASSERT_TRUE(evaluation.Run(c.jobs, go_on)) << c.view << " " << c.step << " " << c.run;
    ASSERT_EQ(c.last + 1, evaluation.Reached());
    int64_t unreadable = 0;
    for (int64_t p = c.first; p <= c.last; ++p) {
      const uint8_t cell = expected[static_cast<size_t>(p - c.first)];
      unreadable += cell == 0;
      ASSERT_EQ(cell, evaluation.Cell(p)) << c.view << " " << c.step << " " << c.run << " @" << p;
    }
    for (int64_t s = 0; s < kSmall - c.from; ++s)
      ASSERT_EQ(one.Get_Cache().Get_Item(s, c.view), many.Get_Cache().Get_Item(s, c.view))
          << c.view << " " << c.step << " " << c.run << " @" << s;
    EXPECT_EQ(TReadAheadReader::Drive_Window(*one_drive),
              TReadAheadReader::Drive_Window(*many_drive))
        << c.view << " " << c.step;
    // The unreadable sectors took part.
    EXPECT_GT(unreadable, 0) << c.view << " " << c.step;
  }
}

// Stops an evaluation once a worker has reached a chosen sector: that worker holds there until
// the stop has been asked for, so the others are anywhere in their runs.
class TStopAtSector : public TEvaluationMonitor {
 public:
  explicit TStopAtSector(int64_t Sector) : fSector(Sector) {}
  bool Before_Sector(int64_t) override { return true; }
  bool Poll(int64_t) override {
    if (!Reached) return true;
    // Released on the poll after the one that asked for the stop: the stop is requested by then.
    if (fAsked) Stopped = true;
    fAsked = true;
    return false;
  }
  const int64_t fSector;
  std::atomic<bool> Reached{false};
  std::atomic<bool> Stopped{false};

 private:
  bool fAsked = false;
};

class THoldingDrive : public TMemoryDrive {
 public:
  explicit THoldingDrive(TStopAtSector& Stop) : TMemoryDrive(Drive_Bytes(kSmall)), fStop(Stop) {
    Fail_Reads(Bad_Sectors(kSmall), 23);
  }
  std::unique_ptr<TLowLevelDrive> Duplicate_Instance() const override {
    auto copy = std::make_unique<THoldingDrive>(fStop);
    copy->fWorker = true;
    return copy;
  }
  bool _Read(int64_t LBA, int32_t Count, uint8_t* Buf, uint16_t& ErrCode) override {
    if (fWorker && LBA <= fStop.fSector && fStop.fSector < LBA + Count &&
        !fStop.Reached.exchange(true)) {
      while (!fStop.Stopped) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return TMemoryDrive::_Read(LBA, Count, Buf, ErrCode);
  }

 private:
  TStopAtSector& fStop;
  bool fWorker = false;
};

TEST(PointEvaluation, CancelKeepsThePointsBeforeTheStopAndGoingOnFromThereEndsAsAWholePaint) {
  TScriptedInteraction ui;
  std::mt19937_64 random(3);
  for (const int view : {1, 0, 3}) {
    auto whole_drive = Make_Drive(kSmall);
    TColors whole(whole_drive.get(), kViewCount);
    std::vector<uint8_t> expected;
    for (int64_t p = 0; p < kSmall; ++p) expected.push_back(whole.Get_Item(p, view));

    for (int round = 0; round < 3; ++round) {
      // Held inside a whole run, more than a window from both its ends: only that run's worker
      // reads the sector, and it stops within a window of it, before its run is done.
      const int64_t run = 500 + round * 200;
      const auto k = static_cast<int64_t>(random() % (kSmall / run));
      TStopAtSector stop(k * run + 64 + static_cast<int64_t>(random() % (run - 192)));
      THoldingDrive drive(stop);
      TColors colors(&drive, kViewCount);
      TPointEvaluation evaluation(colors, view, 0, 1, 0, kSmall - 1);
      evaluation.Set_Run_Points(run);
      ASSERT_TRUE(evaluation.Run(2 + round % 2, stop));
      const int64_t reached = evaluation.Reached();
      ASSERT_LT(reached, kSmall) << view << " " << round;
      EXPECT_LE(reached, stop.fSector + TReadAheadModel::kWindow) << view << " " << round;
      for (int64_t p = 0; p < kSmall; ++p) {
        const uint8_t cached = colors.Get_Cache().Get_Item(p, view);
        if (p < reached) {
          ASSERT_EQ(expected[static_cast<size_t>(p)], evaluation.Cell(p)) << p;
          ASSERT_EQ(expected[static_cast<size_t>(p)], cached) << p;
        } else {
          ASSERT_EQ(0, cached) << "kept beyond the stop: " << p;
        }
      }
      // Asked point by point from there on, the rest is what one whole paint finds: the cache
      // and the drive's window are those of a paint stopped there.
      for (int64_t p = reached; p < kSmall; ++p)
        ASSERT_EQ(expected[static_cast<size_t>(p)], colors.Get_Item(p, view))
            << view << " " << round << " @" << p;
    }
  }
}

// A handler painting with Jobs workers over a drive of its own.
struct TPaintRun {
  explicit TPaintRun(int Jobs) : Rig(200, 100), Drive(Make_Drive(kSectors)) {
    Rig.Handler.Set_Paint_Jobs(Jobs);
  }
  // Shows the drive with Every-th cell cached and the drive's window at Window.
  void Show(int View, int64_t Every, int64_t Window) {
    TPbHdl::TUpdateScope hold(Rig.Handler);
    Rig.Handler.Set_View(View);
    Rig.Handler.Set_Drive(Drive.get());
    Prefill(*Rig.Handler.Get_Colors(), View, Every);
    Place_Window(*Drive, Window);
    Drive->ReadCalls = 0;
  }
  std::vector<uint8_t> Picture() const {
    const TRaster24& map = Rig.Handler.Get_BitMap();
    return std::vector<uint8_t>(map.Bits(), map.Bits() + map.Bytes_Per_Row() * map.Height());
  }
  std::vector<uint8_t> Cells(int View) const {
    std::vector<uint8_t> cells;
    for (int64_t s = 0; s < kSectors; ++s)
      cells.push_back(Rig.Handler.Get_Colors()->Get_Cache().Get_Item(s, View));
    return cells;
  }

  TMapRig Rig;
  std::unique_ptr<TMemoryDrive> Drive;
};

TEST(PointEvaluation, PaintOnSeveralWorkersGivesThePictureOfOne) {
  // The entropy difference asks for two sectors per point; the entropy with cached cells in
  // between and the drive's window placed inside a cluster of unreadable sectors.
  for (const int view : {1, 0}) {
    TPaintRun one(1);
    TPaintRun many(3);
    for (TPaintRun* run : {&one, &many}) {
      run->Show(view, view == 0 ? 29 : 0, view == 0 ? 3050 : -1);
      run->Rig.Handler.Repaint();
    }
    // The points were read by the workers, through their own drives.
    EXPECT_GT(one.Drive->ReadCalls, 100) << view;
    EXPECT_LE(many.Drive->ReadCalls, 1) << view;
    EXPECT_EQ(one.Picture(), many.Picture()) << view;
    EXPECT_EQ(one.Cells(view), many.Cells(view)) << view;
    EXPECT_EQ(TReadAheadReader::Drive_Window(*one.Drive),
              TReadAheadReader::Drive_Window(*many.Drive));
    // Scrolled by most of a screen: the rows that come into view are painted alone, after the
    // picture is moved.
    for (TPaintRun* run : {&one, &many}) {
      run->Drive->ReadCalls = 0;
      ASSERT_TRUE(run->Rig.Handler.Scroll_By(90));
    }
    EXPECT_LE(many.Drive->ReadCalls, 1) << view;
    EXPECT_EQ(one.Picture(), many.Picture()) << view;
    EXPECT_EQ(one.Cells(view), many.Cells(view)) << view;
    EXPECT_EQ(TReadAheadReader::Drive_Window(*one.Drive),
              TReadAheadReader::Drive_Window(*many.Drive));
  }
}

TEST(PointEvaluation, EscapeDuringAPaintKeepsAPrefixOfTheWholePicture) {
  TPaintRun whole(1);
  whole.Show(1, 0, -1);
  whole.Rig.Handler.Repaint();
  const std::vector<uint8_t> expected = whole.Cells(1);

  TPaintRun cancelled(2);
  cancelled.Show(1, 0, -1);
  cancelled.Rig.Ui.Press_Escape(true);
  cancelled.Rig.Ui.Answer(mrYes);
  cancelled.Rig.Handler.Repaint();
  ASSERT_EQ(1u, cancelled.Rig.Ui.Messages.size());
  EXPECT_EQ("Do you want to cancel?", cancelled.Rig.Ui.Messages[0].Msg);
  // Only the rows reached are shown, each as the whole paint shows it.
  const TRaster24& cut = cancelled.Rig.Handler.Get_BitMap();
  const TRaster24& full = whole.Rig.Handler.Get_BitMap();
  ASSERT_LT(cut.Height(), full.Height());
  const std::vector<uint8_t> cells = cancelled.Cells(1);
  for (int y = 0; y < cut.Height(); ++y)
    for (int x = 0; x < cut.Width(); ++x) {
      const int64_t s = int64_t{y} * cut.Width() + x;
      const uint8_t cell = cells[static_cast<size_t>(s)];
      if (cell == 0 && cut.Pixel(x, y) == cancelled.Rig.Surface.Paintbox_Color()) continue;
      ASSERT_EQ(full.Pixel(x, y), cut.Pixel(x, y)) << x << "," << y;
    }
  // The cells kept are the whole paint's, for the points from the first one on: those of a
  // paint stopped at some point.
  bool gap = false;
  for (int64_t s = 0; s < kSectors; ++s) {
    const uint8_t cell = cells[static_cast<size_t>(s)];
    if (cell == 0) {
      gap = gap || expected[static_cast<size_t>(s)] != 0;
      continue;
    }
    ASSERT_FALSE(gap) << "a cell kept after one missing: " << s;
    ASSERT_EQ(expected[static_cast<size_t>(s)], cell) << s;
  }
}

TEST(PointEvaluation, FewMissingPointsOrADriveReadOneAtATimeArePaintedPointByPoint) {
  TScriptedInteraction ui;
  auto drive = Make_Drive(kSectors);
  TColors colors(drive.get(), kViewCount);
  EXPECT_TRUE(TPointEvaluation::Worth_It(colors, 0, 0, 1, 0, 29999, 2));
  EXPECT_FALSE(TPointEvaluation::Worth_It(colors, 0, 0, 1, 0, 29999, 1));
  EXPECT_FALSE(
      TPointEvaluation::Worth_It(colors, 0, 0, 1, 0, TPointEvaluation::kMinMissing - 2, 4));
  // Cached cells do not count.
  Prefill(colors, 0, 2);
  EXPECT_FALSE(TPointEvaluation::Worth_It(colors, 0, 0, 1, 0, 29999, 2));
  EXPECT_TRUE(TPointEvaluation::Worth_It(colors, 1, 0, 1, 0, 29999, 2));
  EXPECT_EQ(15000, TPointEvaluation::Count_Missing(colors, 0, 0, 1, 0, 29999, 1 << 30));
  EXPECT_EQ(100, TPointEvaluation::Count_Missing(colors, 0, 0, 1, 0, 29999, 100));

  testing::TZeroDrive serial(40000);
  TColors serial_colors(&serial, kViewCount);
  EXPECT_FALSE(TPointEvaluation::Worth_It(serial_colors, 0, 0, 1, 0, 29999, 4));
  TPointEvaluation evaluation(serial_colors, 0, 0, 1, 0, 29999);
  TGoOn go_on;
  EXPECT_FALSE(evaluation.Run(4, go_on));
  EXPECT_EQ(0, serial.ReadCalls);
}

}  // namespace
}  // namespace quarvel
