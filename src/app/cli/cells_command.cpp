#include "app/cli/cells_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/cli/cli_args.h"
#include "engine/sector_statistics.h"

namespace quarvel::cli {

namespace {

constexpr int kChunkSectors = 256;

class TSectorFile {
 public:
  explicit TSectorFile(const std::string& path) : fPath(path) {
    fFd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fFd < 0) return;
    struct stat st {};
    if (fstat(fFd, &st) != 0) {
      Fail();
      return;
    }
    if (S_ISDIR(st.st_mode)) {
      errno = EISDIR;
      Fail();
      return;
    }
    fSectors = st.st_size / kSectorSize;  // a trailing partial sector is never shown
  }
  ~TSectorFile() {
    if (fFd >= 0) close(fFd);
  }
  bool Ok() const { return fFd >= 0; }
  int64_t Sectors() const { return fSectors; }

  // Reads count whole sectors from sector first; false with errno set on failure.
  bool Read(int64_t first, int count, uint8_t* out) const {
    size_t want = static_cast<size_t>(count) * kSectorSize;
    off_t offset = static_cast<off_t>(first) * kSectorSize;
    while (want > 0) {
      const ssize_t got = pread(fFd, out, want, offset);
      if (got < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (got == 0) {
        errno = EIO;  // the file shrank under us
        return false;
      }
      out += got;
      offset += got;
      want -= static_cast<size_t>(got);
    }
    return true;
  }

 private:
  void Fail() {
    const int saved = errno;
    close(fFd);
    fFd = -1;
    errno = saved;
  }
  std::string fPath;
  int fFd = -1;
  int64_t fSectors = 0;
};

}  // namespace

int Run_Cells(std::vector<std::string> args) {
  const int64_t from = Take_Count_Option(args, "--from").value_or(0);
  const auto count_option = Take_Count_Option(args, "--count");
  if (args.size() != 1) throw TUsageError{"cells expects exactly one FILE"};
  const std::string& path = args[0];

  TSectorFile file(path);
  if (!file.Ok()) {
    std::fprintf(stderr, "quarvel-cli: cannot read '%s': %s\n", path.c_str(), std::strerror(errno));
    return 1;
  }
  const int64_t total = file.Sectors();
  const int64_t start = std::min(from, total);
  int64_t end = total;
  if (count_option && *count_option < total - start) end = start + *count_option;

  // One sector more than printed: view 1 of the last printed sector needs its successor.
  static uint8_t buffer[(kChunkSectors + 1) * kSectorSize];
  for (int64_t chunk = start; chunk < end; chunk += kChunkSectors) {
    const int printed = static_cast<int>(std::min<int64_t>(kChunkSectors, end - chunk));
    const int loaded = static_cast<int>(std::min<int64_t>(printed + 1, total - chunk));
    if (!file.Read(chunk, loaded, buffer)) {
      std::fprintf(stderr, "quarvel-cli: read error in '%s' at sector %lld: %s\n", path.c_str(),
                   static_cast<long long>(chunk), std::strerror(errno));
      return 1;
    }
    double entropy = Entropy_Of_Buffer(buffer, kSectorSize);
    for (int i = 0; i < printed; ++i) {
      const uint8_t* sector = buffer + static_cast<size_t>(i) * kSectorSize;
      uint8_t diff = 0;
      double next_entropy = 0.0;
      if (i + 1 < loaded) {
        next_entropy = Entropy_Of_Buffer(sector + kSectorSize, kSectorSize);
        diff = Entropy_Diff_Cell(entropy, next_entropy);
      }
      std::printf("%lld %u %u %u %u %u\n", static_cast<long long>(chunk + i),
                  unsigned{Cell_Of_Value(entropy)}, unsigned{diff},
                  unsigned{View_Value_Of_Buffer(vwDataType, sector)},
                  unsigned{View_Value_Of_Buffer(vwMean, sector)},
                  unsigned{View_Value_Of_Buffer(vwStdDev, sector)});
      entropy = next_entropy;
    }
  }
  if (std::fflush(stdout) != 0) {
    std::fprintf(stderr, "quarvel-cli: cannot write the output: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace quarvel::cli
