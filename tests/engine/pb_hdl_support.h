// Shared pieces of the map handler tests: drives whose sectors a test can predict, a huge drive
// that stores nothing, and a rig that puts a handler over a fake surface with a scripted user.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "drive/low_level_drive.h"
#include "engine/pb_hdl.h"
#include "engine/sector_statistics.h"
#include "fixtures/fake_map_surface.h"
#include "fixtures/memory_drive.h"
#include "fixtures/scripted_interaction.h"

namespace quarvel::testing {

// Sector s is filled with one byte, Fill_Byte(s), so its mean (view 3) differs from its
// neighbours'.
inline uint8_t Fill_Byte(int64_t s) {
  return static_cast<uint8_t>((s * 37 + 11) % 256);
}

inline std::vector<uint8_t> Filled_Sectors(int64_t Count) {
  std::vector<uint8_t> bytes(static_cast<size_t>(Count) * kSectorSize);
  for (int64_t s = 0; s < Count; ++s)
    std::memset(bytes.data() + s * kSectorSize, Fill_Byte(s), kSectorSize);
  return bytes;
}

// The colour a point showing sector s of Filled_Sectors paints in view.
inline TColor Filled_Color(int64_t s, int view) {
  std::vector<uint8_t> sector(kSectorSize, Fill_Byte(s));
  return TPbHdl::Cell_Color(View_Value_Of_Buffer(view, sector.data()));
}

// A drive of any size that stores nothing: every sector reads as zeros.
class TZeroDrive : public TLowLevelDrive {
 public:
  explicit TZeroDrive(int64_t Sectors) : fSectors(Sectors) {
    No = 0;
    Geo.Secs = Sectors;
  }
  std::unique_ptr<TLowLevelDrive> Duplicate_Instance() const override {
    return std::make_unique<TZeroDrive>(fSectors);
  }
  bool _Read(int64_t LBA, int32_t Count, uint8_t* Buf, uint16_t& ErrCode) override {
    ++ReadCalls;
    LastRead = LBA;
    std::memset(Buf, 0, static_cast<size_t>(Count) * kSectorSize);
    ErrCode = 0;
    return true;
  }
  bool _Write(int64_t, int32_t, const uint8_t*, uint16_t& ErrCode) override {
    ErrCode = 0xFFFF;
    return false;
  }
  int64_t Total_Sectors() const override { return fSectors; }
  const char* ClassName() const override { return "TZeroDrive"; }

  int64_t ReadCalls = 0;
  int64_t LastRead = -1;

 private:
  int64_t fSectors;
};

// A handler over a fake surface of Width x Height pixels with a scripted user; the user is
// installed before the handler paints for the first time.
struct TMapRig {
  explicit TMapRig(int Width = 100, int Height = 50) : Surface(Width, Height), Handler(Surface) {}

  TScriptedInteraction Ui;
  TFakeMapSurface Surface;
  TPbHdl Handler;

  // The colour of grid point (col, row) in the shown raster (its top-left pixel).
  TColor Point(int col, int row) const {
    const int scale = Handler.Get_Scale();
    return Surface.Shown->Pixel(col * scale, row * scale);
  }
};

}  // namespace quarvel::testing
