/*
 * Reads raw 512-byte sectors from block devices and measures them, all through a
 * TBlockDevicePlatform. Probe_Geometry opens the device, takes its length and sector size, and
 * closes it again. Device_Read first reads straight into the caller's buffer. When a device
 * refuses that with EINVAL, it allocates a page-aligned bounce buffer for the calling thread. It
 * then uses Align_Span to widen each request to whole physical sectors and copies out only the
 * part that was asked for.
 */
#include "drive/device_io.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/error_codes.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/text_format.h"

namespace quarvel {

namespace {

// Large enough for the widest aligned span: 128 sectors starting 7 sectors into a 4096-byte
// physical sector cover 17 physical sectors.
constexpr size_t kBounceBytes = 69632;
// Serves as the alignment of the bounce buffer.
constexpr size_t kPageBytes = 4096;

struct TFreeAligned {
  void operator()(uint8_t* p) const { std::free(p); }
};
// Per thread: workers that read devices side by side each align through a buffer of their own.
thread_local std::unique_ptr<uint8_t, TFreeAligned> gBounce;

constexpr int64_t kConventionalHeads = 255;
constexpr int64_t kConventionalSectors = 63;

}  // namespace

bool Probe_Geometry(TBlockDevicePlatform& Platform, const std::string& Name, RGeometry& Geo,
                    int64_t& PhysicalBytesPerSector, const LogMsgProc& Log) {
  PhysicalBytesPerSector = kDriveSectorSize;
  Geo = {};
  int error = 0;
  const int handle = Platform.Open(Name, error);
  if (handle < 0) return false;
  TDeviceSizes sizes;
  if (!Platform.Sizes(handle, Name, sizes, error)) {
    Platform.Close(handle);
    return false;
  }
  // A trailing partial sector is dropped, so a device shorter than 512 bytes gives 0 sectors and
  // is rejected below.
  Geo.Secs = sizes.Bytes / kDriveSectorSize;
  TDeviceGeometry kernel;
  if (Platform.Geometry(handle, Name, Geo.Secs, kernel)) {
    Geo.C = kernel.C;
    Geo.H = kernel.H;
    Geo.S = kernel.S;
  } else {
    Geo.H = kConventionalHeads;
    Geo.S = kConventionalSectors;
    // Any remainder is dropped: 16,065,000 sectors give 16065 per cylinder and C = 1000.
    Geo.C = Geo.Secs / (Geo.H * Geo.S);
  }
  if (sizes.LogicalSectorSize != kDriveSectorSize) {
    // The geometry is already counted in 512-byte sectors here; only the transfers change.
    PhysicalBytesPerSector = sizes.LogicalSectorSize;
    if (Log) Log(Format("Drive has %d bytes per sectors", {sizes.LogicalSectorSize}));
  }
  Platform.Close(handle);
  // Checked after Close so that the handle is released on this path too.
  if (Geo.Secs == 0) {
    Geo = {};
    return false;
  }
  return true;
}

bool Align_Span(int32_t Count, int64_t PhysicalBytesPerSector, int64_t LBA, TAlignedSpan& Span) {
  const int64_t p = PhysicalBytesPerSector;
  if (p != 512 && p != 1024 && p != 2048 && p != 4096) {
    Show_Message("Sector size must be 512, 1024, 2048, or 4096, not " + Int_To_Str(p),
                 TMsgDlgType::mtError, mbOK);
    return false;
  }
  const int64_t m = p / kDriveSectorSize;
  // Worked example with p = 4096 (m = 8), LBA = 13 and Count = 3: the start 13 rounds down to 8,
  // covering 8 sectors or 4096 bytes, so AlignedBytes = 4096, HeadSkip = 2560 and TailSkip = 4096
  // − 2560 − 1536 = 0.
  Span.AlignedStart = (LBA / m) * m;
  const int64_t covered = (LBA + Count - Span.AlignedStart) * kDriveSectorSize;
  Span.AlignedBytes = (covered + p - 1) / p * p;
  Span.HeadSkip = (LBA - Span.AlignedStart) * kDriveSectorSize;
  Span.TailSkip = Span.AlignedBytes - Span.HeadSkip - int64_t{Count} * kDriveSectorSize;
  return true;
}

bool Device_Bounce_Active() {
  return gBounce != nullptr;
}

bool Device_Read(TBlockDevicePlatform& Platform, int Handle, int32_t Count, uint8_t* Buf,
                 uint16_t& ErrCode, int64_t PhysicalBytesPerSector, int64_t LBA) {
  // The loop runs a second time only when the first direct read failed with EINVAL and the buffer
  // was allocated. Every other path returns, so there are at most two passes.
  for (int attempt = 0;; ++attempt) {
    ErrCode = kErrGeneric;
    if (Handle < 0 || Count < 0) return false;
    const int64_t n = int64_t{Count} * kDriveSectorSize;
    if (n > kMaxTransferBytes) {
      Show_Message("Reading more than 128 sectors: " + Int_To_Str(Count) + " (XR#264)",
                   TMsgDlgType::mtError, mbOK);
      return false;
    }
    int error = 0;
    if (!gBounce) {
      const int64_t got =
          Platform.Read_At(Handle, Buf, static_cast<size_t>(n), LBA * kDriveSectorSize, error);
      if (got == n) {
        ErrCode = 0;
        return true;
      }
      // A short read that is not a failure keeps the generic error code.
      if (got >= 0) return false;
      ErrCode = System_Error_Code(error);
      // The device wants aligned transfers: from now on every read goes through the buffer.
      if (error == EINVAL && attempt == 0) {
        gBounce.reset(static_cast<uint8_t*>(std::aligned_alloc(kPageBytes, kBounceBytes)));
        if (gBounce) continue;
      }
      return false;
    }
    // With 512-byte physical sectors the request needs no widening and is read as it stands.
    TAlignedSpan span{LBA, n, 0, 0};
    if (PhysicalBytesPerSector != kDriveSectorSize &&
        !Align_Span(Count, PhysicalBytesPerSector, LBA, span))
      return false;
    // Stops a widened span from overrunning the fixed buffer.
    if (span.AlignedBytes > static_cast<int64_t>(kBounceBytes)) return false;
    const int64_t got =
        Platform.Read_At(Handle, gBounce.get(), static_cast<size_t>(span.AlignedBytes),
                         span.AlignedStart * kDriveSectorSize, error);
    if (got < 0) {
      ErrCode = System_Error_Code(error);
      return false;
    }
    if (got != span.AlignedBytes) return false;
    // Skips the leading part of the first physical sector; the tail bytes are left in the buffer.
    std::memcpy(Buf, gBounce.get() + span.HeadSkip, static_cast<size_t>(n));
    ErrCode = 0;
    return true;
  }
}

}  // namespace quarvel
