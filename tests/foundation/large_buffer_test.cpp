#include "foundation/large_buffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace quarvel {
namespace {

// Sizes below, at and above a huge page, and one not a multiple of it: every byte is usable
// (the sanitizers see a write past the end), and the buffer starts on a huge-page boundary.
TEST(LargeBuffer, EveryByteIsUsableAndTheStartIsHugePageAligned) {
  for (const size_t size : {size_t{1}, size_t{4096}, size_t{2} << 20, (size_t{5} << 20) + 3}) {
    SCOPED_TRACE(size);
    TLargeBuffer b = Make_Large_Buffer(size);
    ASSERT_NE(nullptr, b.get());
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(b.get()) % (uintptr_t{2} << 20));
    std::memset(b.get(), 0xA5, size);
    EXPECT_EQ(0xA5, b[size - 1]);
  }
}

}  // namespace
}  // namespace quarvel
