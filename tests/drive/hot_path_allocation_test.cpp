// The map's sweep and the viewer's byte access run once per sector or byte: once the read-ahead
// window and the cache buffers exist, they must not allocate, hit or miss (the device transfer of
// a miss is the drive class's business; the memory drive's allocates nothing).
#include <gtest/gtest.h>

#include <cstdlib>

#include "fixtures/allocation_counter.h"
#include "fixtures/memory_drive.h"

namespace quarvel::testing {
namespace {

TEST(HotPaths, ReadsAfterWarmUpDoNotAllocate) {
  TMemoryDrive d(Numbered_Sectors(1000));
  const uint8_t* p = nullptr;
  uint16_t code = 0;
  // Warm up: the window memory, the cache and its buffers, the boot-sector hash.
  ASSERT_TRUE(d.Read_Fast(64, 0, false, p, code));
  ASSERT_NE(d.Get_Read_Ptr(0, code), nullptr);

  ASSERT_TRUE(Allocations_Are_Counted());
  const long before = Allocations();
  long sum = 0;
  for (int64_t s = 1; s < 1000; ++s) {  // hits and misses of the window
    if (!d.Read_Fast(64, s, false, p, code)) ADD_FAILURE() << s;
    sum += p[7];
  }
  // Sector 0 stays out: a fill that reads it also hashes it, once per sweep, and that may allocate.
  for (int64_t s = 999; s >= 100; s -= 3) {  // the cache, recycling its buffers
    const uint8_t* q = d.Get_Read_Ptr(s, code);
    if (q == nullptr) ADD_FAILURE() << s;
    sum += q[1];
  }
  for (int64_t i = 100 * 512; i < 1000 * 512; i += 97) sum += d.GetByte(i);
  const long allocations = Allocations() - before;
  EXPECT_EQ(allocations, 0);
  EXPECT_NE(sum, 0);
}

}  // namespace
}  // namespace quarvel::testing
