// The whole-drive run evaluates every sector of a drive: past the first store into a block and
// the run's own set-up, a sector must cost no allocation, whatever views are chosen.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "engine/colors.h"
#include "engine/sector_statistics.h"
#include "fixtures/memory_drive.h"
#include "fixtures/scripted_interaction.h"

namespace {
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace quarvel::testing {
namespace {

// Allocations of one run over sectors from..to on a fresh source.
long Run_Allocations(TMemoryDrive& drive, int64_t from, int64_t to) {
  drive.Set_Window(true, from, to, "Part");
  TColors colors(&drive, kViewCount);
  const long before = g_allocations.load();
  colors.Analyze_Whole_Drive(0x1F);
  return g_allocations.load() - before;
}

TEST(HotPaths, WholeDriveRunCostsNoAllocationPerSector) {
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
