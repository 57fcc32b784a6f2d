// Any bytes as a drive whose sector 0 may be a boot sector: building a volume description
// either succeeds with a usable geometry or fails with the program's own exceptions, and every
// text a described volume gives for the sectors around its structures comes without a crash,
// an overflow or a read outside the sector.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "drive/drive_list.h"
#include "drive/memory_drive.h"
#include "foundation/exceptions.h"
#include "fs/retrieve_boot_sectors.h"
#include "fs/volume_desc.h"

namespace {

using namespace quarvel;

void Sweep(const TVolumeDesc& d, int64_t drive_sectors) {
  if (d.ClusterSize < 1 || d.ClusterSize > 128 || (d.ClusterSize & (d.ClusterSize - 1)) != 0)
    std::abort();
  if (d.FS != 12 && d.FS != 16 && d.FS != 32 && d.FS != 7) std::abort();
  if (d.Sector_To_Region(d.Sector0) != reg_BootRecord) std::abort();
  std::vector<int64_t> sectors = {d.Sector0 - 1,        d.Fat1 - 1,      d.Fat1,
                                  d.Fat1 + 1,           d.Fat2,          d.Fat2 + d.SecsInFat - 1,
                                  d.Fat2 + d.SecsInFat, d.RootDirSector, d.DataRegion - 1,
                                  d.DataRegion,         d.Cluster0,      d.Last_Sector(),
                                  d.Last_Sector() + 1};
  for (int64_t s = 0; s < std::min<int64_t>(drive_sectors, 16); ++s) sectors.push_back(s);
  for (int64_t s : sectors) {
    const std::string text = d.Sector_To_Region_Info(s);
    if (text.empty()) std::abort();
  }
  if (d.Get_Info2().empty()) std::abort();
  for (bool with_start : {false, true}) {
    try {
      d.Get_Fathomer_Param(with_start);
    } catch (const ERangeError&) {
      // Values the explorer takes as 32-bit may not fit.
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 512) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  bytes.resize(std::max<size_t>(512, (size + 511) / 512 * 512));
  // A short input stands for the start of a signed boot sector, so the fuzzer reaches the
  // field checks without first growing to 512 bytes; longer inputs bring their own signature.
  if (size < 510) {
    bytes[510] = 0x55;
    bytes[511] = 0xAA;
  }
  TMemoryDrive drive(std::move(bytes), "fuzz", 2);
  try {
    const TVolumeDesc d(&drive, 0);
    Sweep(d, drive.Total_Sectors());
  } catch (const EAbort&) {
  } catch (const ENotifyException&) {
  } catch (const ERangeError&) {
  }
  TDriveList no_volumes;
  const auto descs = Retrieve_Boot_Sectors(drive, std::make_unique<TList64>(), no_volumes);
  if (!descs || descs->Count() > 1) std::abort();
  for (int64_t s = 0; s < drive.Total_Sectors(); ++s) descs->Get_Region(s);
  return 0;
}
