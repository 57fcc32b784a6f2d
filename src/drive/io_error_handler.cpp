/*
 * Decides, for each failed sector transfer, whether to carry on as if it had worked. Check first
 * honours a standing Cancel, then folds the error number with Ignore_Number and looks the error
 * kind and folded number up in the sorted ignore list, and asks the user only after that. An
 * "Ignore All" answer stores that key through Add_Ignored, and any other answer except Ignore sets
 * Cancel. LastChange is stamped by Add_Ignored and Clear_Exception_List.
 */
#include "drive/io_error_handler.h"

#include <cerrno>

#include "drive/low_level_drive.h"
#include "foundation/error_codes.h"
#include "foundation/format.h"
#include "foundation/messages.h"

namespace quarvel {

namespace {

// Packs kind and number into one sortable key: a write error (2) with number 23 gives 2 * 65536 +
// 23 = 131095. ErrorNumber is below 65536, so distinct pairs never share a key.
int32_t Ignore_Key(TCacheError ErrorType, uint16_t ErrorNumber) {
  return static_cast<int32_t>(ErrorType) * 65536 + ErrorNumber;
}

// "Device gone" (55) and "device I/O error" (1117) count as a data error (23), and a device
// that went away (ENXIO, ENODEV, ENOMEDIUM) as EIO, so one "Ignore All" covers a failing disk
// whatever the layer below calls it. Codes of the system are folded only with each other.
uint16_t Ignore_Number(uint16_t ErrorNumber) {
  if (Is_System_Error_Code(ErrorNumber)) {
    const int32_t number = Errno_Of(ErrorNumber);
    return number == ENXIO || number == ENODEV || number == ENOMEDIUM ? System_Error_Code(EIO)
                                                                      : ErrorNumber;
  }
  return ErrorNumber == 55 || ErrorNumber == 1117 ? 23 : ErrorNumber;
}

}  // namespace

TIOErrorHandler::TIOErrorHandler(TLowLevelDrive* ADrive)
    : Drive(ADrive), LastChange(std::chrono::system_clock::now()) {}

TIOErrorHandler::~TIOErrorHandler() = default;

bool TIOErrorHandler::Is_Ignored(TCacheError ErrorType, uint16_t ErrorNumber) const {
  int idx = 0;
  return IgnoreList.FindFirstNativeInt(Ignore_Key(ErrorType, ErrorNumber), idx);
}

void TIOErrorHandler::Add_Ignored(TCacheError ErrorType, uint16_t ErrorNumber) {
  int idx = 0;
  const int32_t key = Ignore_Key(ErrorType, ErrorNumber);
  // The idx left by the failed search is the insertion point, which keeps the list sorted as the
  // header requires. A key already present is not added again.
  if (!IgnoreList.FindFirstNativeInt(key, idx)) IgnoreList.Insert(idx, static_cast<uint32_t>(key));
  LastChange = std::chrono::system_clock::now();
}

void TIOErrorHandler::Clear_Exception_List() {
  IgnoreList.Clear();
  Cancel = false;
  LastChange = std::chrono::system_clock::now();
}

bool TIOErrorHandler::Check(TCacheError ErrorType, uint16_t ErrorNumber, int64_t Sector) {
  if (ErrorType == ce_Ok) return true;
  // After a Cancel, every later error fails at once, without a question, until
  // Clear_Exception_List resets Cancel.
  if (Cancel) return false;
  // The folded number is used for the lookup and for storing, while the message shows the raw
  // ErrorNumber.
  const uint16_t number = Ignore_Number(ErrorNumber);
  if (Is_Ignored(ErrorType, number)) return true;
  const std::string msg = Format("I/O Error '%s' %s sector %d on %s",
                                 {Drive->Info_Error_Code(ErrorNumber),
                                  ErrorType == ce_ReadError ? "reading" : "writing", Sector,
                                  "\r\n" + Drive->Info_Drive_Letter_Ex()}) +
                          " (XR#633)";
  // Ignore is the default button. Any answer other than Ignore or Ignore All, including closing
  // the dialog, falls to the default branch and counts as Cancel.
  switch (Show_Message(msg, TMsgDlgType::mtWarning, mbCancel | mbIgnore | mbAll, "Ignore &All",
                       mbIgnore)) {
    case mrIgnore:
      return true;
    case mrAll:
      Add_Ignored(ErrorType, number);
      return true;
    default:
      Cancel = true;
      return false;
  }
}

}  // namespace quarvel
