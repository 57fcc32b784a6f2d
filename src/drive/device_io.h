// The raw device routines physical disks and volumes share: measuring a device, and reading
// 512-byte sectors from it whatever its own sector size.
#pragma once

#include <cstdint>
#include <string>

#include "drive/block_device_platform.h"
#include "drive/drive_types.h"

namespace quarvel {

// Bytes one transfer may move: 128 sectors of 512 bytes.
inline constexpr int64_t kMaxTransferBytes = 65536;

// Measures device Name: Geo.Secs in 512-byte sectors, the device's length alone (the kernel
// makes its geometry up, so C x H x S may describe more or fewer sectors; a volume's geometry is
// its disk's), and PhysicalBytesPerSector the device's logical sector size, which reads must be
// aligned to. Without a kernel geometry a conventional one of 255 heads and 63 sectors per track
// stands in. False, with Geo cleared, when the device cannot be opened or measured or holds no
// sectors.
bool Probe_Geometry(TBlockDevicePlatform& Platform, const std::string& Name, RGeometry& Geo,
                    int64_t& PhysicalBytesPerSector, const LogMsgProc& Log);

struct TAlignedSpan {
  int64_t AlignedStart = 0;  // a 512-byte sector number
  int64_t AlignedBytes = 0;
  int64_t HeadSkip = 0;
  int64_t TailSkip = 0;
};

// The whole physical sectors covering Count 512-byte sectors from LBA. The physical size must
// be 512, 1024, 2048 or 4096; any other is reported in an error dialog and gives false.
bool Align_Span(int32_t Count, int64_t PhysicalBytesPerSector, int64_t LBA, TAlignedSpan& Span);

// Reads Count 512-byte sectors at LBA into Buf. Reads go straight into Buf until a device
// rejects an unaligned transfer; from then on every read of every device goes through one
// program-wide aligned buffer covering whole physical sectors. ErrCode is 0, the system's error
// number, or $FFFF (no handle, short read, refused size).
bool Device_Read(TBlockDevicePlatform& Platform, int Handle, int32_t Count, uint8_t* Buf,
                 uint16_t& ErrCode, int64_t PhysicalBytesPerSector, int64_t LBA);

// Whether this thread's aligned buffer is in use (some device has rejected an unaligned read).
bool Device_Bounce_Active();

}  // namespace quarvel
