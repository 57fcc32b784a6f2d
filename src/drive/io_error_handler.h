// A drive's policy for read and write errors met by the sector cache: ask the user once per
// error, remember "Ignore All" per error kind and number, and after Cancel fail every later
// error silently until the list is cleared.
#pragma once

#include <chrono>
#include <cstdint>

#include "drive/drive_types.h"
#include "foundation/list2.h"

namespace quarvel {

class TLowLevelDrive;

class TIOErrorHandler {
 public:
  // ADrive is the owning drive (not owned); it names the drive and its error codes in the
  // question.
  explicit TIOErrorHandler(TLowLevelDrive* ADrive);
  virtual ~TIOErrorHandler();
  TIOErrorHandler(const TIOErrorHandler&) = delete;
  TIOErrorHandler& operator=(const TIOErrorHandler&) = delete;

  bool Is_Ignored(TCacheError ErrorType, uint16_t ErrorNumber) const;
  void Add_Ignored(TCacheError ErrorType, uint16_t ErrorNumber);
  // Forgets every "Ignore All" answer and a Cancel.
  void Clear_Exception_List();

  // Whether to go on as if the transfer of Sector had worked; may ask the user.
  virtual bool Check(TCacheError ErrorType, uint16_t ErrorNumber, int64_t Sector);

  bool Get_Cancel() const { return Cancel; }
  const TList2& Get_IgnoreList() const { return IgnoreList; }
  std::chrono::system_clock::time_point Get_LastChange() const { return LastChange; }

 protected:
  // Sorted; each entry is ErrorType * 65536 + ErrorNumber.
  TList2 IgnoreList;
  bool Cancel = false;
  TLowLevelDrive* Drive;
  std::chrono::system_clock::time_point LastChange;
};

}  // namespace quarvel
