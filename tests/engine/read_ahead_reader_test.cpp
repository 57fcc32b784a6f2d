// A read-ahead reader finds every cell that requests one by one through the drive's own window
// find, however its window moves: onto sectors whose bytes repeat elsewhere, back over sectors
// it held before at other positions of its buffer, over unreadable sectors whose window serves
// zeros, and past the drive's end. The entropies it keeps belong to the bytes its window holds.
#include "engine/read_ahead_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "drive/low_level_drive.h"
#include "engine/colors.h"
#include "engine/read_ahead_model.h"
#include "engine/sector_statistics.h"
#include "fixtures/memory_drive.h"
#include "pattern_sectors.h"

namespace quarvel {
namespace {

using testing::Pattern_Bytes;

constexpr int64_t kSectors = 300;
constexpr int64_t kWindow = TReadAheadModel::kWindow;

// Pattern sectors, with the same bytes again elsewhere: sectors 6..15 once more at 70..79 (the
// same places of the next window) and at 140..149 (other places), and a stretch of zeros.
std::vector<uint8_t> Drive_Bytes() {
  std::vector<uint8_t> bytes = Pattern_Bytes(kSectors);
  const auto at = [&](int64_t s) { return bytes.data() + s * kSectorSize; };
  std::memcpy(at(70), at(6), 10 * kSectorSize);
  std::memcpy(at(140), at(6), 10 * kSectorSize);
  std::memset(at(180), 0, 20 * kSectorSize);
  return bytes;
}

// Unreadable: one sector inside a window's reach, one at a window's first place, the last one.
const std::set<int64_t> kBad = {100, 192, kSectors - 1};

struct TRequest {
  int64_t Sector;
  int View;
  bool Need;
};

struct TCase {
  std::string Name;
  std::vector<TRequest> Requests;
};

std::vector<TRequest> In_Order() {
  std::vector<TRequest> requests;
  for (int64_t s = 0; s < kSectors; ++s)
    for (int v = 0; v < kViewCount; ++v) requests.push_back({s, v, true});
  return requests;
}

// Jumps back and forth by less than a window, so sectors come back at other places of the
// buffer, with requests that only move the window among them.
std::vector<TRequest> Jumping(uint64_t Seed) {
  std::mt19937_64 random(Seed);
  std::vector<TRequest> requests;
  int64_t s = 0;
  for (int i = 0; i < 3000; ++i) {
    s += static_cast<int64_t>(random() % (2 * kWindow + 1)) - kWindow;
    s = std::clamp<int64_t>(s, 0, kSectors - 1);
    requests.push_back({s, static_cast<int>(random() % kViewCount), random() % 8 != 0});
  }
  return requests;
}

std::vector<TCase> Cases() {
  return {
      {"every view of every sector in order", In_Order()},
      {"window moved back onto repeated bytes",
       {{70, 0, true},
        {6, 0, true},
        {75, 1, true},
        {140, 0, true},
        {139, 1, true},
        {6, 1, true},
        {14, 1, true},
        {79, 0, true},
        {78, 1, true}}},
      {"a window over an unreadable sector serves zeros to the later requests",
       {{99, 1, true},
        {101, 0, true},
        {99, 0, true},
        {100, 1, true},
        {37, 1, false},
        {100, 0, true},
        {101, 1, true},
        {163, 1, true},
        {164, 0, true},
        {190, 1, true},
        {191, 1, true},
        {193, 0, true}}},
      {"the drive's last sectors", {{kSectors - 2, 1, true}, {kSectors - 1, 0, true}}},
      {"jumping, seed 1", Jumping(1)},
      {"jumping, seed 2", Jumping(2)},
  };
}

TEST(ReadAheadReader, FindsTheCellsOfRequestsThroughTheDrivesWindow) {
  for (const TCase& c : Cases()) {
    TMemoryDrive drive(Drive_Bytes());
    drive.Fail_Reads(kBad, 23);
    TReadAheadReader reader(drive);
    TMemoryDrive reference_drive(Drive_Bytes());
    reference_drive.Fail_Reads(kBad, 23);
    TColors reference(&reference_drive, kViewCount);
    for (size_t i = 0; i < c.Requests.size(); ++i) {
      const TRequest& r = c.Requests[i];
      const uint8_t cell = reader.Cell(r.Sector, r.View, r.Need);
      if (r.Need) {
        EXPECT_EQ(reference.Get_Item_From_Drive(r.Sector, r.View), cell)
            << c.Name << ", request " << i << ": sector " << r.Sector << ", view " << r.View;
      } else {
        // The requests of a known cell move the drive's window and read nothing for the cell.
        EXPECT_EQ(0, cell) << c.Name << ", request " << i;
        const uint8_t* unused = nullptr;
        uint16_t code = 0;
        reference_drive.Read_Fast(kWindow, r.Sector, false, unused, code);
        if (r.View == vwEntropyDiff)
          reference_drive.Read_Fast(kWindow, r.Sector + 1, false, unused, code);
      }
    }
    EXPECT_EQ(TReadAheadReader::Drive_Window(reference_drive), reader.Window_Start()) << c.Name;
  }
}

}  // namespace
}  // namespace quarvel
