/*
 * Counts the cores in this process's affinity mask, falling back to the hardware thread count and
 * then to 1. Reads the MemAvailable figure of /proc/meminfo and converts it to bytes.
 */
#include "foundation/machine_resources.h"

#include <sched.h>

#include <cstdio>
#include <cstring>
#include <thread>

namespace quarvel {

int Available_Cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? static_cast<int>(hardware) : 1;
}

int64_t Mem_Available_Of(const char* Meminfo) {
  static constexpr char kKey[] = "MemAvailable:";
  const char* line = Meminfo;
  while (line && *line) {
    // Only the first MemAvailable line is looked at. A malformed one gives -1 at once rather than
    // continuing the search.
    if (std::strncmp(line, kKey, sizeof kKey - 1) == 0) {
      long long kib = -1;
      char unit[8] = {};
      // The figure must be in kB and below INT64_MAX / 1024, so that multiplying by 1024 cannot
      // overflow.
      if (std::sscanf(line + sizeof kKey - 1, "%lld %7s", &kib, unit) == 2 && kib >= 0 &&
          std::strcmp(unit, "kB") == 0 && kib < INT64_MAX / 1024)
        return static_cast<int64_t>(kib) * 1024;
      return -1;
    }
    line = std::strchr(line, '\n');
    if (line) ++line;
  }
  return -1;
}

int64_t Available_Memory_Bytes() {
  std::FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return -1;
  char text[8192];
  // One byte is kept free for the terminator. A meminfo longer than the buffer is cut, and a
  // MemAvailable line beyond the cut gives -1.
  const size_t n = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  text[n] = '\0';
  return Mem_Available_Of(text);
}

}  // namespace quarvel
