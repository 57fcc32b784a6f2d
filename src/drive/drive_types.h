// Small types every drive unit shares: error codes of the drive layer, geometry, the per-sector
// state of the sector cache, the transfer kinds of the bad-transfer log and the tagged value a
// drive is identified by.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

namespace quarvel {

// Bytes in the unit every drive is addressed in, whatever its physical sector size.
inline constexpr int kDriveSectorSize = 512;

// Error codes the drive layer sets itself; every other non-zero code comes from the device or
// file layer below.
inline constexpr uint16_t kErrOk = 0;
inline constexpr uint16_t kErrReadOnly = 0xFE00;
inline constexpr uint16_t kErrLock = 0xFE01;
inline constexpr uint16_t kErrUnlock = 0xFE02;
inline constexpr uint16_t kErrTree = 0xFE03;
inline constexpr uint16_t kErrWriteProtected = 0xFE04;
inline constexpr uint16_t kErrUninitializedCache = 0xFF00;
inline constexpr uint16_t kErrGetCache = 0xFF01;
inline constexpr uint16_t kErrNotOwned = 0xFF02;
inline constexpr uint16_t kErrUserBreak = 0xFF03;
inline constexpr uint16_t kErrOutOfRange = 0xFF04;
// Generic failure: negative count, short transfer, device not open.
inline constexpr uint16_t kErrGeneric = 0xFFFF;

struct RGeometry {
  int64_t C = 0;
  int64_t H = 0;
  int64_t S = 0;
  int64_t Secs = 0;
};

enum TSectorDirty : uint8_t {
  sd_Ok = 0,      // contents valid
  sd_WDirty = 1,  // contents changed and not yet written
  sd_RDirty = 2,  // contents stale, must be read
};

enum TCacheError : uint8_t {
  ce_Ok = 0,
  ce_ReadError = 1,
  ce_WriteError = 2,
};

struct RSectorStatus {
  TSectorDirty Dirty = sd_RDirty;
  TCacheError ErrorType = ce_Ok;
  uint16_t ErrorNumber = 0;  // drive error code of the last failed transfer, 0 for none
};

enum TIOOperation : int {
  ioop_ReadLba,
  ioop_ReadCHS,
  ioop_WriteLBA,
  ioop_WriteCHS,
  ioop_ReadLogicalLBA,
  ioop_ReadLogicalCHS,
  ioop_WriteLogicalLBA,
  ioop_WriteLogicalCHS,
};

// "ReadLba", "ReadCHS", ... as the bad-transfer log names them.
const char* IO_Operation_Name(TIOOperation Op);

// Receives one diagnostic line.
using LogMsgProc = std::function<void(const std::string&)>;

// What a drive is identified by: a device number or a file name.
using TTaggedValue = std::variant<int64_t, std::string>;

}  // namespace quarvel
