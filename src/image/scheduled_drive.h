// A virtual image (.vim): an XML document that assembles a read-only drive from ranges of other
// drives, fillers and striped layouts with XOR and P+Q parity, the means to rebuild RAID sets
// and spanned volumes from their members.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "image/custom_image_drive.h"
#include "image/schedule_list.h"

namespace quarvel {

// Finds the drive a descriptor names (without its range): the shared drive list by default,
// in-memory drives in tests and fuzzing.
using TMemberResolver = std::function<TLowLevelDrive*(const std::string& Name)>;

// What a drive descriptor "NAME:RANGE" stands for.
struct TResolvedDescriptor {
  std::string Name;  // as written, trimmed
  TLowLevelDrive* Drive = nullptr;
  bool Filler = false;  // "NULL:" or "NULL(tag):"
  std::string Tag;      // the filler's tag
  int64_t FromSec = 0;
  int64_t ToSec = -1;
};

class TScheduledDrive : public TCustomImageDrive {
 public:
  // Opens the file at once; drive number 257 when the file exists.
  explicit TScheduledDrive(const std::string& AFileName, LogMsgProc ALogProc = {},
                           TMemberResolver Resolver = {});
  // The document is VimContent instead of the file's content.
  static std::unique_ptr<TScheduledDrive> Create_From_String(const std::string& AFileName,
                                                             const std::string& VimContent,
                                                             LogMsgProc ALogProc = {},
                                                             TMemberResolver Resolver = {});
  ~TScheduledDrive() override;

  // Parses the document and builds the schedule; false (closed, 0 sectors) after telling the
  // user what was wrong. A failed opening is not tried again.
  bool Open();

  std::unique_ptr<TLowLevelDrive> Duplicate_Instance() const override;
  bool Is_Open() const override { return fIsOpen; }
  bool _Read(int64_t LBA, int32_t Count, uint8_t* Buf, uint16_t& ErrCode) override;
  bool _Write(int64_t LBA, int32_t Count, const uint8_t* Buf, uint16_t& ErrCode) override;
  int DriveKind() const override { return 3; }
  int64_t Total_Sectors() const override;
  TIOErrorHandler* Get_IoErrorHandler() override;
  void Reset_IOErrorHandler() override;
  std::string Info_Drive_Typ() const override { return "Virtual image"; }
  std::string Inherent_Extension() const override { return "VIM"; }
  void Info_Details_QVX_Table(TDetailTable& A) override;
  std::string Info_Error_Code(uint16_t ErrCode) const override;
  const char* ClassName() const override { return "TScheduledDrive"; }

  // Resolves a descriptor (file names keep their letter case); raises for a malformed range or
  // a virtual image that would include itself; shows XR#947 and raises EAbort for an unknown
  // drive.
  TResolvedDescriptor Resolve_Descriptor(const std::string& Desc);
  // The file name for titles, or "(none)".
  std::string Display_Name() const { return FileName.empty() ? "(none)" : FileName; }

  TScheduleList Schedule;

 private:
  TScheduledDrive(const std::string& AFileName, LogMsgProc ALogProc, TMemberResolver Resolver,
                  std::optional<std::string> Content);
  void Build(const std::string& Text);

  TMemberResolver fResolver;
  std::optional<std::string> fContent;
  bool fIsOpen = false;
  bool fOpenFailed = false;
};

// Applies RANGE ("from-to", "from-", "-to" or "from"; spaces allowed) to From and To; raises
// naming Element for anything else.
void Apply_Range(const std::string& Range, int64_t& From, int64_t& To, const std::string& Element);

}  // namespace quarvel
