// A drive whose identity is an image file's name: the common base of raw, compressed and
// virtual images.
#pragma once

#include <string>

#include "drive/low_level_drive.h"

namespace quarvel {

class TCustomImageDrive : public TLowLevelDrive {
 public:
  // Created closed; the class that reads the file opens it.
  explicit TCustomImageDrive(const std::string& AFileName, LogMsgProc ALogProc = {});

  // An image of class LLCl whose file is the one ANo's text names (Same_File: letter case
  // matters, another spelling of the same file does not); ANo must be a text (ENotifyException
  // XR#204 otherwise).
  bool IsEqualTo(const TTaggedValue& ANo, const TDriveClass& LLCl) const override;
  // DrvLetter names the image's file, with or without the colon of Info_Drive_Letter.
  bool Is_Called(const std::string& DrvLetter) const override;
  std::string Info_Drive_Letter_Virtual() const override { return FileName + ":"; }
  std::string Info_Drive_Letter_Ex() const override { return FileName; }
  std::string Info_For_Treeview() const override;
  std::string Info_For_Treeview_Exx() const override { return FileName + Info_XX(); }
  std::string Info() const override;
  std::string Info_Details_QVX(bool Html) override;
  const char* ClassName() const override { return "TCustomImageDrive"; }

  // The extension an image of this kind is saved with.
  virtual std::string Inherent_Extension() const { return "IMG"; }

  const std::string& Get_FileName() const { return FileName; }

 protected:
  std::string FileName;
};

}  // namespace quarvel
