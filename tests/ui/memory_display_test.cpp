// The status line's memory display: its text and its once-a-second pace.
#include "ui/memory_display.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <memory>

namespace quarvel {
namespace {

using namespace std::chrono_literals;

TEST(MemoryDisplay, ShowsTheHeapAtMostOnceASecondWhenItChanged) {
  QLabel label;
  TMemoryDisplay display(&label);
  uint64_t heap = 12345678;
  int looks = 0;
  display.Heap_Status = [&] {
    ++looks;
    return heap;
  };
  const auto t0 = TMemoryDisplay::TClock::now();
  struct TStep {
    std::chrono::milliseconds at;
    uint64_t heap;
    const char* shown;
    int looks;
  };
  const TStep steps[] = {
      {0ms, 12345678, "Memory in use: 12,345,678", 1},
      {500ms, 999, "Memory in use: 12,345,678", 1},  // too soon: not even looked at
      {1001ms, 999, "Memory in use: 999", 2},
      {2500ms, 999, "Memory in use: 999", 3},  // looked, unchanged
      {3600ms, 1000000, "Memory in use: 1,000,000", 4},
  };
  for (const TStep& s : steps) {
    heap = s.heap;
    display.Update_StatusLine(t0 + s.at);
    EXPECT_EQ(s.shown, label.text().toStdString()) << s.at.count();
    EXPECT_EQ(s.looks, looks) << s.at.count();
  }
  // A failing look only delays the display.
  display.Heap_Status = []() -> uint64_t { throw std::runtime_error("no statistics"); };
  display.Update_StatusLine(t0 + 5000ms);
  EXPECT_EQ("Memory in use: 1,000,000", label.text().toStdString());
}

// Where a block is seen from outside the test, so its allocation cannot be left out.
char* volatile gEscape = nullptr;

TEST(MemoryDisplay, TheAllocatorCountsWhatIsAllocated) {
  constexpr uint64_t kBlock = 8u << 20;
  const uint64_t before = Allocated_Bytes();
  auto block = std::make_unique<char[]>(kBlock);
  gEscape = block.get();
  const uint64_t with = Allocated_Bytes();
  // Other threads may allocate or free a little meanwhile.
  EXPECT_GE(with, before + kBlock / 2);
  block.reset();
  EXPECT_LE(Allocated_Bytes(), with - kBlock / 2);
}

}  // namespace
}  // namespace quarvel
