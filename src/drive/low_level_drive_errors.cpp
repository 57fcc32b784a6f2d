// TLowLevelDrive: the error policy. The I/O error handler, the texts of error codes and the
// count and log of failed transfers.
#include "drive/low_level_drive.h"
#include "foundation/error_codes.h"
#include "foundation/format.h"
#include "foundation/text_format.h"

namespace quarvel {

namespace {

// Divides out trailing zeros: 1000 becomes 1 (true), while 1200 stops at 12 (false). Zero and
// negative numbers give false.
bool Is_Power_Of_Ten(int64_t n) {
  if (n <= 0) return false;
  while (n % 10 == 0) n /= 10;
  return n == 1;
}

}  // namespace

// --- error policy ---

const char* IO_Operation_Name(TIOOperation Op) {
  // Names the operation for the log line; a value outside these cases gives "?".
  switch (Op) {
    case ioop_ReadLba:
      return "ReadLba";
    case ioop_ReadCHS:
      return "ReadCHS";
    case ioop_WriteLBA:
      return "WriteLBA";
    case ioop_WriteCHS:
      return "WriteCHS";
    case ioop_ReadLogicalLBA:
      return "ReadLogicalLBA";
    case ioop_ReadLogicalCHS:
      return "ReadLogicalCHS";
    case ioop_WriteLogicalLBA:
      return "WriteLogicalLBA";
    case ioop_WriteLogicalCHS:
      return "WriteLogicalCHS";
  }
  return "?";
}

TIOErrorHandler* TLowLevelDrive::Get_IoErrorHandler() {
  return IOErrHdl.get();
}

void TLowLevelDrive::Reset_IOErrorHandler() {
  // Keeps the handler and empties only its exception list; does nothing when the drive has no
  // handler.
  if (IOErrHdl) IOErrHdl->Clear_Exception_List();
}

void TLowLevelDrive::Replace_IoErrorHandler(std::unique_ptr<TIOErrorHandler> NewHandler) {
  // The old handler is freed by the assignment. After a nullptr, Get_IoErrorHandler returns
  // nullptr.
  IOErrHdl = std::move(NewHandler);
}

std::string TLowLevelDrive::Info_Error_Code(uint16_t ErrCode) const {
  // System codes are tested first and turned into the operating system's text, with no " (code)"
  // suffix.
  if (Is_System_Error_Code(ErrCode)) return System_Error_Text(Errno_Of(ErrCode));
  const char* text = "Unknown error";
  switch (ErrCode) {
    case kErrOk:
      text = "Ok";
      break;
    case kErrReadOnly:
      text = "Read only";
      break;
    case kErrLock:
      text = "Lock error";
      break;
    case kErrUnlock:
      text = "Unlock error";
      break;
    case kErrTree:
      text = "Tree error";
      break;
    case kErrWriteProtected:
      text = "Write protected";
      break;
    case kErrUninitializedCache:
      text = "Uninitialized cache";
      break;
    case kErrGetCache:
      text = "Unexspected Get_Cache failure";
      break;
    case kErrNotOwned:
      text = "Sector not owned by cache buffer";
      break;
    case kErrUserBreak:
      text = "User break after error";
      break;
    case kErrOutOfRange:
      text = "Sector out of range";
      break;
    default:
      break;
  }
  // Codes that are not in the table read as "Unknown error (n)".
  return std::string(text) + " (" + Int_To_Str(ErrCode) + ")";
}

void TLowLevelDrive::Post_Error_Message(int32_t, TIOOperation Op, int64_t LBA, int64_t, int64_t,
                                        int64_t, int32_t Count, uint16_t ErrCode) {
  // Counted before logging. Read_Error_Stat measures the growth of this counter from a caller's
  // snapshot.
  ++BadReadWriteAttempts;
  Log(Format(
      "Error %s in %s during %s: LBA=%d, Cnt=%d",
      {Error_Number_Text(ErrCode), Info_Drive_Letter_Ex(), IO_Operation_Name(Op), LBA, Count}));
  // Adds a marked line at the 1st, 10th, 100th and each further power-of-ten failure; for example,
  // the 10th logs "Bad sectors >= 10".
  if (Is_Power_Of_Ten(BadReadWriteAttempts))
    Log("!divert!Bad sectors >= " + Int_To_Str(BadReadWriteAttempts));
}

std::string TLowLevelDrive::Read_Error_Stat(int64_t StartBadReadWriteAttempts,
                                            int64_t SectorsProbed) const {
  const int64_t errors = BadReadWriteAttempts - StartBadReadWriteAttempts;
  // For example, a snapshot of 5, a counter of 15 and 1000 probed sectors give 10 errors and 1%.
  // With nothing probed the share is 0.
  const double percent =
      SectorsProbed > 0 ? static_cast<double>(errors) * 100.0 / static_cast<double>(SectorsProbed)
                        : 0.0;
  return "Read errors: " + Int_To_Str(errors) + Format(" (%f%% of read data is bad)", {percent});
}

}  // namespace quarvel
