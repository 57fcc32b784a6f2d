// The whole-drive run evaluates every sector of a drive: past the first store into a block and
// the run's own set-up, a sector must cost no allocation, whatever views are chosen.
#include <gtest/gtest.h>

#include "engine/colors.h"
#include "engine/sector_statistics.h"
#include "fixtures/allocation_counter.h"
#include "fixtures/memory_drive.h"
#include "fixtures/scripted_interaction.h"

namespace quarvel::testing {
namespace {

// Allocations of one run over sectors from..to on a fresh source.
long Run_Allocations(TMemoryDrive& drive, int64_t from, int64_t to) {
  drive.Set_Window(true, from, to, "Part");
  TColors colors(&drive, kViewCount);
  const long before = Allocations();
  colors.Analyze_Whole_Drive(0x1F);
  return Allocations() - before;
}

TEST(HotPaths, WholeDriveRunCostsNoAllocationPerSector) {
  ASSERT_TRUE(Allocations_Are_Counted());
  TScriptedInteraction ui;
  std::vector<uint8_t> bytes(20000 * 512);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31 + i / 512);
  TMemoryDrive drive(bytes);
  // No progress update inside either window (none is a multiple of 10,000), so a run of three
  // times the sectors must allocate exactly as often as the short one.
  // Warm-up: the drive's read-ahead memory and what the statistics set up once.
  Run_Allocations(drive, 10001, 10100);
  const long short_run = Run_Allocations(drive, 10001, 12000);
  const long long_run = Run_Allocations(drive, 10001, 16000);
  EXPECT_EQ(short_run, long_run);
  EXPECT_LT(short_run, 100);
}

}  // namespace
}  // namespace quarvel::testing
