// A temporary raw image for benchmarks: written once from a generator, read back once so the
// measured runs find it in the page cache, and deleted when the benchmark program ends.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace quarvel::bench {

class TBenchImageFile {
 public:
  // Fill(offset, chunk) writes the image bytes from offset on into the whole of chunk.
  using TFill = std::function<void(int64_t Offset, std::vector<uint8_t>& Chunk)>;

  TBenchImageFile(const std::string& Tag, int64_t Bytes, const TFill& Fill) {
    std::string name = "/tmp/quarvel_bench_" + Tag + "_XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) std::abort();
    fPath = name;
    std::vector<uint8_t> chunk(1 << 20);
    for (int64_t done = 0; done < Bytes; done += static_cast<int64_t>(chunk.size())) {
      Fill(done, chunk);
      const auto n =
          static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(chunk.size()), Bytes - done));
      if (write(fd, chunk.data(), n) != static_cast<ssize_t>(n)) std::abort();
    }
    lseek(fd, 0, SEEK_SET);
    while (read(fd, chunk.data(), chunk.size()) > 0) {
    }
    close(fd);
  }
  ~TBenchImageFile() { std::remove(fPath.c_str()); }
  TBenchImageFile(const TBenchImageFile&) = delete;
  TBenchImageFile& operator=(const TBenchImageFile&) = delete;

  const std::string& Path() const { return fPath; }

 private:
  std::string fPath;
};

}  // namespace quarvel::bench
