// What a raw device read costs per 64-sector transfer (the map's read-ahead window), through the
// routine physical disks and volumes share: straight into the caller's buffer, and through the
// aligned buffer once a device with 4096-byte sectors has refused an unaligned transfer. A
// page-cached file stands in for the device, so the figures show the routine, not a disk; plain
// pread of the same transfers is the yardstick.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "bench_image_file.h"
#include "drive/block_device_platform.h"
#include "drive/device_io.h"

namespace {

constexpr int64_t kBytes = int64_t{256} << 20;
constexpr int32_t kTransfer = 64;  // sectors, the read-ahead window
constexpr int64_t kSectors = kBytes / 512;

const quarvel::bench::TBenchImageFile& Image() {
  static const quarvel::bench::TBenchImageFile image(
      "device_read", kBytes, [](int64_t offset, std::vector<uint8_t>& chunk) {
        for (size_t i = 0; i < chunk.size(); ++i)
          chunk[i] = static_cast<uint8_t>((offset + static_cast<int64_t>(i)) * 31 >> 9);
      });
  return image;
}

// A device with 4096-byte sectors: transfers that do not cover whole sectors are refused, as
// the kernel refuses them for a disk opened for direct access.
class TAlignedOnlyDevice : public quarvel::TLinuxBlockDevices {
 public:
  int64_t Read_At(int Handle, uint8_t* Buf, size_t Bytes, int64_t Offset, int& Error) override {
    if (Offset % 4096 != 0 || Bytes % 4096 != 0) {
      Error = EINVAL;
      return -1;
    }
    return TLinuxBlockDevices::Read_At(Handle, Buf, Bytes, Offset, Error);
  }
};

// Sweeps the file in transfers of kTransfer sectors starting at sector First, so First = 1
// makes every transfer straddle the device's sectors.
template <class TRead>
void Sweep(benchmark::State& state, int64_t First, TRead Read) {
  const int fd = open(Image().Path().c_str(), O_RDONLY);
  if (fd < 0) {
    state.SkipWithError("cannot open the image");
    return;
  }
  std::vector<uint8_t> buf(kTransfer * 512);
  for (auto _ : state) {
    for (int64_t lba = First; lba + kTransfer <= kSectors; lba += kTransfer) {
      if (!Read(fd, buf.data(), lba)) {
        state.SkipWithError("read failed");
        break;
      }
      benchmark::DoNotOptimize(buf[100]);
    }
  }
  close(fd);
  const int64_t transfers = (kSectors - First) / kTransfer;
  state.SetItemsProcessed(state.iterations() * transfers);
  state.SetBytesProcessed(state.iterations() * transfers * kTransfer * 512);
}

void BM_Pread_Yardstick(benchmark::State& state) {
  Sweep(state, 0, [](int fd, uint8_t* buf, int64_t lba) {
    return pread(fd, buf, kTransfer * 512, lba * 512) == kTransfer * 512;
  });
}

// Must run before the bounce case: once a device refused a transfer, every read of the program
// takes the aligned buffer.
void BM_Device_Read_Direct(benchmark::State& state) {
  quarvel::TLinuxBlockDevices platform;
  Sweep(state, 0, [&](int fd, uint8_t* buf, int64_t lba) {
    uint16_t code = 0;
    return quarvel::Device_Read(platform, fd, kTransfer, buf, code, 512, lba);
  });
  if (quarvel::Device_Bounce_Active()) state.SkipWithError("the aligned buffer was already in use");
}

void BM_Device_Read_Bounce_4096(benchmark::State& state) {
  TAlignedOnlyDevice platform;
  Sweep(state, 1, [&](int fd, uint8_t* buf, int64_t lba) {
    uint16_t code = 0;
    return quarvel::Device_Read(platform, fd, kTransfer, buf, code, 4096, lba);
  });
}

BENCHMARK(BM_Pread_Yardstick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Device_Read_Direct)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Device_Read_Bounce_4096)->Unit(benchmark::kMicrosecond);

}  // namespace
