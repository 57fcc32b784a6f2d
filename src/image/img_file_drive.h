// An image file shown as a drive: sectors are read from (and, for image creation, written to)
// the stream its extension chooses.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "image/custom_image_drive.h"
#include "image/stream64.h"

namespace quarvel {

class TImgFileDrive : public TCustomImageDrive {
 public:
  // Opens the image at once. Viewing opens read only (AMode fmOpenRead), so showing an image can
  // never change it; fmOpenReadWrite is for callers that write images.
  explicit TImgFileDrive(const std::string& AFileName, LogMsgProc ALogProc = {},
                         uint16_t AMode = fmOpenRead);
  ~TImgFileDrive() override;

  std::unique_ptr<TLowLevelDrive> Duplicate_Instance() const override;
  // Rereads the stream's size (opening and closing again when closed).
  void Update() override;
  bool _Read(int64_t LBA, int32_t Count, uint8_t* Buf, uint16_t& ErrCode) override;
  bool _Write(int64_t LBA, int32_t Count, const uint8_t* Buf, uint16_t& ErrCode) override;
  bool Flush() override;
  bool Force_Size() override;
  int DriveKind() const override { return 2; }
  int64_t Total_Sectors() const override { return Geo.Secs; }
  std::string Info_Drive_Typ() const override { return "Image file"; }
  void Info_Details_QVX_Table(TDetailTable& A) override;
  std::string Info_Error_Code(uint16_t ErrCode) const override;
  // "IMC" for a chunked compressed image, "IMG" otherwise.
  std::string Inherent_Extension() const override;
  const char* ClassName() const override { return "TImgFileDrive"; }
  // Every duplicate opens the file or device anew and reads it at explicit offsets.
  bool Reads_In_Parallel() const override { return true; }
  // The image file and, for a split image, every fragment the stream found.
  std::vector<std::string> Source_Files() const override;

  // Opens the stream; false (drive closed, no sectors) when that fails, after telling the user.
  // Without KeepOpen the stream is closed again once the size is known.
  bool Open(uint16_t& ErrCode, bool KeepOpen);
  void Close();
  [[noreturn]] void Raise_IO_Error(int32_t Code) const;

  TStream64* Get_Stream() const { return Stream.get(); }
  bool Get_Multi() const { return Multi; }
  void Set_Multi(bool AMulti) { Multi = AMulti; }
  uint16_t Get_FM() const { return FM; }
  // The image's length in bytes, a partial last sector included.
  int64_t Get_TotalBytes() const { return TotalBytes; }

 protected:
  std::unique_ptr<TStream64> Stream;
  uint16_t FM;
  int64_t TotalBytes = 0;
  bool Multi;

 private:
  // One transfer of Count sectors at LBA; Write when Data is given for writing.
  bool Transfer(int64_t LBA, int32_t Count, uint8_t* ReadBuf, const uint8_t* WriteBuf,
                uint16_t& ErrCode);
};

// Whether Drive has sectors to show. One without any (an image file shorter than one sector)
// is reported as the error "Drive not accessible (XR#1166)" / "This drive does not contain any
// sectors." naming the file and its length, and gives false: nothing can be shown of it.
bool Check_Drive_Has_Sectors(const TLowLevelDrive& Drive);

}  // namespace quarvel
