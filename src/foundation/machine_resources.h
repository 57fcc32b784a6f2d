// What this machine offers a long run: the processor cores this process may use and the memory
// still available, so that a run can size its workers and say up front what it will need.
#pragma once

#include <cstdint>

namespace quarvel {

// Cores this process may run on (its affinity mask, as taskset or a container restricts it);
// at least 1.
int Available_Cores();

// Bytes the system reports as available to new allocations without swapping (MemAvailable of
// /proc/meminfo); -1 when that cannot be told.
int64_t Available_Memory_Bytes();

// The MemAvailable figure of a meminfo text in bytes; -1 when it holds none.
int64_t Mem_Available_Of(const char* Meminfo);

}  // namespace quarvel
