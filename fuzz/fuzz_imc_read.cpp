// Any file opened as a chunked (IMC) image ends in an image or a clear error, and every read of
// it in data or a clear error: no crash, no hang, no read outside a buffer. The engines' decoders
// also get the raw input as a stored chunk.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "image/big_file_stream.h"
#include "image/chunk_codec.h"
#include "image/squeezed_stream.h"

namespace {

int Input_File() {
  static const int fd = memfd_create("fuzz_imc_read", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  return fd;
}

constexpr char kSignature[] = "\x1AVLD COMPRESSED IMAGE V2.0\x1A";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quarvel;
  static std::vector<uint8_t> chunk(kChunkSize);
  for (uint8_t engine = 0; engine <= kMaxCompressionEngine; ++engine) {
    TChunkCodec codec(engine);
    const int32_t n = codec.Decompress(data, static_cast<int32_t>(size), chunk.data());
    if (n > kChunkSize) std::abort();
  }

  // Most inputs get the signature, so the fuzzer spends its time on the tree and the chunks; a
  // first byte of 0xFF keeps the input as it is.
  std::vector<uint8_t> file(data, data + size);
  if (!file.empty() && file[0] != 0xFF && file.size() >= sizeof kSignature - 1)
    std::memcpy(file.data(), kSignature, sizeof kSignature - 1);
  const int fd = Input_File();
  if (ftruncate(fd, 0) != 0 ||
      pwrite(fd, file.data(), file.size(), 0) != static_cast<ssize_t>(file.size()))
    std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  try {
    TSqueezedStream s(path, fmOpenRead, kSingleFileSegmentSize, 0, 3);
    uint8_t buf[512];
    // The first chunks, and the first chunk under each entry of the upper levels.
    const int64_t chunks[] = {0, 1, 2, 3, 62, 63, 64, 126, 3969, 3970, 250047, 15752961};
    for (const int64_t c : chunks) {
      try {
        s.Seek64(c * kChunkSize + 1000, 0);
        if (s.Read(buf, sizeof buf) != sizeof buf) std::abort();
      } catch (const Exception&) {
      }
    }
  } catch (const Exception&) {
  }
  return 0;
}
