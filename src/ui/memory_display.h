// The memory display of the status line: "Memory in use: n" from the allocator's statistics,
// looked at no more than once a second however often the window goes idle.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

class QLabel;

namespace quarvel {

class TMemoryDisplay {
 public:
  using TClock = std::chrono::steady_clock;

  // Label is not owned.
  explicit TMemoryDisplay(QLabel* Label);

  // Bytes the allocator has handed out and not taken back (mallinfo2 by default).
  std::function<uint64_t()> Heap_Status;

  // The label shows the heap status anew when more than a second has passed since the last
  // look and the number changed.
  void Update_StatusLine(TClock::time_point Now = TClock::now());

 private:
  QLabel* Label_Memory;
  uint64_t LastHeapStatus = 0;
  TClock::time_point LastStatusLineUpdate{};
  bool fLooked = false;
};

// Bytes in use by the allocator: the arenas' allocated blocks and the mapped ones (under
// AddressSanitizer, its own allocator's count).
uint64_t Allocated_Bytes();

}  // namespace quarvel
