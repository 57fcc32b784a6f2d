#include "engine/read_ahead_reader.h"

#include <algorithm>
#include <cstring>

#include "drive/low_level_drive.h"
#include "engine/sector_statistics.h"

namespace quarvel {

namespace {

constexpr uint32_t kAllViews = (1u << kViewCount) - 1;

}  // namespace

TReadAheadReader::TReadAheadReader(TLowLevelDrive& Drive)
    : fDrive(Drive),
      fModel(kAllViews, Drive.Total_Sectors(), -1),
      fWindow(std::make_unique<TWindowBytes>()),
      fEntropies(fWindow->Bytes) {}

void TReadAheadReader::Restart(int64_t WindowStart) {
  fModel = TReadAheadModel(kAllViews, fModel.Total_Sectors(), WindowStart);
  fLoaded = false;
}

const uint8_t* TReadAheadReader::Request(int64_t Sector, bool Need) {
  // The window never holds a sector outside the drive: before sector 0 the bytes would lie
  // before the window's buffer.
  if (Sector < 0 || Sector >= fModel.Total_Sectors()) return nullptr;
  const bool moved = fModel.Request(Sector);
  if (moved) fLoaded = false;
  if (!Need) return nullptr;
  const int64_t start = fModel.Start();
  if (!fLoaded) {
    fLoaded = true;
    fEntropies.Forget();
    const auto count = static_cast<int32_t>(
        std::min<int64_t>(TReadAheadModel::kWindow, fModel.Total_Sectors() - start));
    uint16_t code = 0;
    if (!fDrive.Read(start, count, fWindow->Bytes, code)) {
      // Served as zeros until the window moves; only the request that read it fails.
      std::memset(fWindow->Bytes, 0, sizeof fWindow->Bytes);
      if (moved) return nullptr;
    }
  }
  return fWindow->Bytes + (Sector - start) * kSectorSize;
}

uint8_t TReadAheadReader::Cell(int64_t Sector, int View, bool Need) {
  const uint8_t* bytes = Request(Sector, Need);
  if (View == vwEntropyDiff) {
    // Taken before the next request, which may move the window over these bytes; then the
    // bytes are kept aside for a check of the cell from the exact entropies.
    TSectorEntropy entropy = bytes ? fEntropies.Entropy(bytes) : TSectorEntropy{};
    if (bytes && Sector + 1 - fModel.Start() >= TReadAheadModel::kWindow) {
      std::memcpy(fCarried.data(), bytes, fCarried.size());
      entropy.Bytes = fCarried.data();
    }
    const uint8_t* next = Request(Sector + 1, Need && bytes);
    return next ? Entropy_Diff_Cell(entropy, fEntropies.Entropy(next)) : 0;
  }
  if (!bytes) return 0;
  return View == vwEntropy ? Entropy_Cell(fEntropies.Entropy(bytes))
                           : View_Value_Of_Buffer(View, bytes);
}

int64_t TReadAheadReader::Drive_Window(const TLowLevelDrive& Drive) {
  return Drive.Get_FastCacheSize() == TReadAheadModel::kWindow ? Drive.Get_FastCacheStart() : -1;
}

void TReadAheadReader::Move_Drive_Window(TLowLevelDrive& Drive, int64_t Start) {
  if (Start < 0 || Drive_Window(Drive) == Start) return;
  const uint8_t* unused = nullptr;
  uint16_t code = 0;
  Drive.Read_Fast(TReadAheadModel::kWindow, Start, false, unused, code);
}

}  // namespace quarvel
