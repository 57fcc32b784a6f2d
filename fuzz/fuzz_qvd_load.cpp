// Any file given to the data-file loader ends in a value or a clear error: no crash, no read
// outside a buffer, and never more cells allocated than the file itself holds.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/cls_cache.h"
#include "foundation/exceptions.h"

namespace {

// One in-memory file for the whole run, rewritten for every input: no disk in the loop.
int Input_File() {
  static const int fd = memfd_create("fuzz_qvd_load", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quarvel;
  const int fd = Input_File();
  if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
    std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  for (const bool sneek_only : {true, false}) {
    TClsCache cache;
    std::string version, drive;
    try {
      cache.Load_Data(path, sneek_only, version, drive);
    } catch (const Exception&) {
    }
    if (sneek_only && !cache.Is_Empty()) std::abort();
    if (cache.Allocated_Bytes() > static_cast<int64_t>(size)) std::abort();
    if (version.size() > 3 * size || drive.size() > 3 * size) std::abort();
  }
  return 0;
}
