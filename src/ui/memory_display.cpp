#include "ui/memory_display.h"

#include <malloc.h>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's allocator statistics (declared in its allocator_interface.h, which
// not every compiler installs).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <QLabel>

#include "foundation/format.h"

namespace quarvel {

uint64_t Allocated_Bytes() {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's allocator serves every block; the C library's arenas stay empty.
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return static_cast<uint64_t>(info.uordblks) + static_cast<uint64_t>(info.hblkhd);
#endif
}

TMemoryDisplay::TMemoryDisplay(QLabel* Label) : Heap_Status(Allocated_Bytes), Label_Memory(Label) {}

void TMemoryDisplay::Update_StatusLine(TClock::time_point Now) {
  if (fLooked && Now - LastStatusLineUpdate <= std::chrono::seconds(1)) return;
  fLooked = true;
  LastStatusLineUpdate = Now;
  // The display is a convenience: whatever goes wrong only delays it to the next second.
  try {
    const uint64_t status = Heap_Status();
    if (status == LastHeapStatus) return;
    LastHeapStatus = status;
    Label_Memory->setText(
        QString::fromStdString(Format("Memory in use: %.0n", {static_cast<double>(status)})));
  } catch (...) {
  }
}

}  // namespace quarvel
