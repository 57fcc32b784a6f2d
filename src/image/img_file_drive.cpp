/*
 * Presents an image file as a sector drive. Open builds the stream through Open_Image_Stream and
 * derives TotalBytes, the whole-sector count Geo.Secs, and Multi from it. _Read and _Write both go
 * through Transfer, which reopens a closed drive, seeks to LBA times the sector size and moves the
 * run in bounded steps. Close drops the stream, and Update or Transfer open it again as needed.
 * The detail table and Inherent_Extension describe the drive by the concrete type of the open
 * stream.
 */
#include "image/img_file_drive.h"

#include <cerrno>
#include <cstring>

#include "foundation/error_codes.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/notify.h"
#include "foundation/text_format.h"
#include "image/big_file_stream.h"
#include "image/image_settings.h"
#include "image/image_stream_factory.h"
#include "image/libyal_stream.h"
#include "image/lz4_stream.h"
#include "image/squeezed_stream.h"

namespace quarvel {

namespace {

// Codes of a failed transfer, texts in the error-code table.
constexpr uint16_t kSeekError = 25;
constexpr uint16_t kWriteError = 29;
constexpr uint16_t kReadError = 30;

// Stream transfers count in 32 bits: move large runs in pieces. Writes go in the pieces every
// stream accepts in one call.
constexpr int64_t kMaxReadStep = 1 << 30;
// With these steps, a 1 MiB write takes 32 calls of 32768 bytes, while a read of the same size
// takes one call.
constexpr int64_t kMaxWriteStep = 32768;

// The operating-system error number an exception carries, 0 when it carries none.
int32_t Error_Number_Of(const std::exception& e) {
  // Exceptions that carry neither code give 0, so Transfer keeps the generic error code it set
  // earlier.
  if (const auto* coded = dynamic_cast<const ECodedError*>(&e)) return coded->ErrorCode;
  if (const auto* open = dynamic_cast<const EFOpenErrorCode*>(&e)) return open->ErrorCode;
  return 0;
}

// Segment rows shown for a long chain: the first five, a "..." row, the last five.
constexpr int32_t kAllSegmentsUpTo = 10;
// With 12 segments, the table shows rows 0 to 4, then "...", then rows 7 to 11.
constexpr int32_t kSegmentsAtEachEnd = 5;

}  // namespace

TImgFileDrive::TImgFileDrive(const std::string& AFileName, LogMsgProc ALogProc, uint16_t AMode)
    : TCustomImageDrive(AFileName, std::move(ALogProc)), FM(AMode), Multi(Image_Default_Multi()) {
  uint16_t code = 0;
  // The result is ignored here. A failed open leaves Geo.Secs at 0, which Check_Drive_Has_Sectors
  // reports.
  Open(code, true);
}

TImgFileDrive::~TImgFileDrive() {
  try {
    // Flush can throw from the stream, and a destructor must not let that escape, so the error is
    // only logged and Close still runs.
    Flush();
  } catch (const std::exception& e) {
    Log(std::string("Flush of ") + FileName + " failed while closing: " + e.what());
  }
  Close();
}

std::unique_ptr<TLowLevelDrive> TImgFileDrive::Duplicate_Instance() const {
  // FM is passed as it stands now, so a drive that fell back to read-only gives duplicates that
  // open read-only straight away.
  return std::make_unique<TImgFileDrive>(FileName, LogProc, FM);
}

bool TImgFileDrive::Open(uint16_t& ErrCode, bool KeepOpen) {
  ErrCode = kErrGeneric;
  TotalBytes = 0;
  // With Multi set, the stream may look for fragments of the program-wide size; without it, it
  // gets kSingleFileSegmentSize.
  const int64_t segment_size = Multi ? Image_Fragment_Size() : kSingleFileSegmentSize;
  bool opened = false;
  while (!opened) {
    try {
      // fmShareDenyNone lets other opens of the same file, such as those of duplicates, go ahead
      // at the same time.
      Stream = Open_Image_Stream(FileName, FM | fmShareDenyNone, segment_size);
      TotalBytes = Stream->Size64();
      // A drive opened with Multi set but finding a single file ends up with Multi false.
      Multi = Stream->Segment_Count() > 1;
      // The integer division drops a trailing partial sector, which TotalBytes still counts.
      Geo.Secs = TotalBytes / kDriveSectorSize;
      No = 256;
      ErrCode = 0;
      opened = true;
    } catch (const EAbort&) {
      Stream.reset();  // the user cancelled a question on the way: nothing to report
      break;
    } catch (const std::exception& e) {
      Stream.reset();
      // Only a read-write open refused with EACCES offers a retry; any other failure is shown once
      // and ends the attempt.
      if (Mode_Access(FM) == fmOpenReadWrite && Error_Number_Of(e) == EACCES) {
        const int answer = Show_Message(
            Format("Access to '%s' was denied.\rDo you want to try opening it as read-only?",
                   {FileName}) +
                " (XR#436)",
            TMsgDlgType::mtWarning, mbYes | mbNo);
        if (answer == mrYes) {
          // Clearing the access bits leaves a read-only open. The loop retries with it, and FM
          // stays changed for later opens and duplicates.
          FM = static_cast<uint16_t>(FM & ~fmAccessMask);
          continue;
        }
      } else {
        Show_Message(std::string(e.what()) + " (XR#444)", TMsgDlgType::mtError, mbOK);
      }
      // Reached when the user declines the retry or after any other error: the drive stays
      // unopened.
      break;
    }
  }
  if (!opened) {
    TotalBytes = 0;
    Geo.Secs = 0;
  }
  // Without KeepOpen the stream is closed, but TotalBytes and Geo.Secs remain as measured.
  if (!KeepOpen) Close();
  return opened;
}

void TImgFileDrive::Close() {
  Stream.reset();
}

void TImgFileDrive::Raise_IO_Error(int32_t Code) const {
  Raise_IO_Error_Code(Code);
}

void TImgFileDrive::Update() {
  // A closed drive is measured by a full open that closes again, so it stays closed.
  if (!Stream) {
    uint16_t code = 0;
    Open(code, false);
    return;
  }
  Stream->Update();
  TotalBytes = Stream->Size64();
  Geo.Secs = TotalBytes / kDriveSectorSize;
}

bool TImgFileDrive::Transfer(int64_t LBA, int32_t Count, uint8_t* ReadBuf, const uint8_t* WriteBuf,
                             uint16_t& ErrCode) {
  // The drive reopens lazily. If that fails, Open's error code is returned unchanged.
  if (!Stream && !Open(ErrCode, true)) return false;
  ErrCode = kErrGeneric;
  if (LBA < 0 || LBA >= Geo.Secs) {
    Raise_Notify(Format(ReadBuf ? "Trying to read non existing sector %d on drive image '%s'"
                                : "Trying to write non existing sector %d on drive image '%s'",
                        {static_cast<long long>(LBA), FileName}) +
                 (ReadBuf ? " (XR#520)" : " (XR#563)"));
  }
  try {
    const int64_t offset = LBA * kDriveSectorSize;
    // A seek that lands anywhere other than the requested offset fails the whole transfer with
    // kSeekError.
    if (Stream->Seek64(offset, 0) != offset) {
      ErrCode = kSeekError;
      return false;
    }
    // Only whole sectors of the image take part: a run past the last one moves what lies
    // inside and fails, so the bytes after the last whole sector never reach a buffer.
    const int64_t wanted = static_cast<int64_t>(Count) * kDriveSectorSize;
    // With Geo.Secs 100, LBA 98 and Count 4, inside covers 2 sectors while wanted covers 4. Only 2
    // sectors move, done differs from wanted, and the call fails. An LBA past the end gives inside
    // 0, so nothing moves.
    const int64_t inside =
        std::min<int64_t>(Count, std::max<int64_t>(0, Geo.Secs - LBA)) * kDriveSectorSize;
    int64_t done = 0;
    while (done < inside) {
      const auto step =
          static_cast<int32_t>(std::min(ReadBuf ? kMaxReadStep : kMaxWriteStep, inside - done));
      const int32_t moved =
          ReadBuf ? Stream->Read(ReadBuf + done, step) : Stream->Write(WriteBuf + done, step);
      // A call that moves nothing ends the loop, leaving a short run that is reported as failed
      // below.
      if (moved <= 0) break;
      done += moved;
    }
    if (done == wanted) {
      ErrCode = 0;
      return true;
    }
    // Zeroing the unread tail means a failed read never hands back stale bytes from the buffer.
    if (ReadBuf) std::memset(ReadBuf + done, 0, static_cast<size_t>(wanted - done));
    ErrCode = ReadBuf ? kReadError : kWriteError;
    return false;
  } catch (const EAbort&) {
    throw;  // the user ended the operation
  } catch (const std::exception& e) {
    // A damaged compressed image says here what is wrong with it; the read fails like an
    // unreadable sector.
    Log(Format("%s of sector %d on '%s' failed: %s",
               {ReadBuf ? "Read" : "Write", static_cast<long long>(LBA), FileName, e.what()}));
    const int32_t number = Error_Number_Of(e);
    // Without an error number, ErrCode keeps the generic code set before the try.
    if (number != 0) ErrCode = System_Error_Code(number);
    return false;
  }
}

bool TImgFileDrive::_Read(int64_t LBA, int32_t Count, uint8_t* Buf, uint16_t& ErrCode) {
  return Transfer(LBA, Count, Buf, nullptr, ErrCode);
}

bool TImgFileDrive::_Write(int64_t LBA, int32_t Count, const uint8_t* Buf, uint16_t& ErrCode) {
  return Transfer(LBA, Count, nullptr, Buf, ErrCode);
}

bool TImgFileDrive::Flush() {
  // If the base class flush fails, the stream is not flushed.
  if (!TLowLevelDrive::Flush()) return false;
  if (Stream) Stream->Flush();
  return true;
}

bool TImgFileDrive::Force_Size() {
  if (!Stream) return false;
  // Total_Sectors counts whole sectors only, so this cuts off a trailing partial sector. Success
  // is judged by reading the size back.
  const int64_t size = Total_Sectors() * kDriveSectorSize;
  Stream->SetSize64(size);
  return Stream->Size64() == size;
}

void TImgFileDrive::Info_Details_QVX_Table(TDetailTable& A) {
  TCustomImageDrive::Info_Details_QVX_Table(A);
  // The Multi row appears even when the drive is closed; every other row needs an open stream.
  Add_Table_Row(A, {"Multi:", Multi ? "True" : "False"});
  if (!Stream) return;
  Add_Table_Row(A, {"Open mode:", Stream->ReadOnly() ? "read-only" : "read-write"});
  auto* squeezed = dynamic_cast<TSqueezedStream*>(Stream.get());
  Add_Table_Row(A, {"Compressed:", squeezed ? "True" : "False"});
  if (squeezed) {
    Add_Table_Row(A, {"Compression engine:", Int_To_Str(squeezed->Get_CompressionEngine())});
    // Engine 0 gets no chunk statistics.
    if (squeezed->Get_CompressionEngine() != 0)
      Add_Table_Row(A, {"Compression details:",
                        Int_To_Str(squeezed->Get_ChunkCount()) + " chunks, " +
                            Int_To_Str(squeezed->Get_SparseChunks()) + " sparse, " +
                            Int_To_Str(squeezed->Get_CompressedChunks()) + " compressed"});
  }
  if (const auto* library = dynamic_cast<const TLibyalStream*>(Stream.get()))
    library->Add_Detail_Rows(A);
  if (auto* lz4 = dynamic_cast<TLZ4Stream*>(Stream.get())) {
    Add_Table_Row(A, {"LZ4Info:", lz4->Info()});
    Add_Table_Row(A, {"SegmentCount:", Int_To_Str(lz4->Segment_Count())});
    Add_Table_Row(A, {"SegmentSize:", Format_Count(lz4->GetSegmentSize(0))});
  }
  if (!Multi) return;
  const int32_t count = Stream->Segment_Count();
  Add_Table_Row(A, {"Segments:", Int_To_Str(count)});
  for (int32_t i = 0; i < count; ++i) {
    const bool shortened = count > kAllSegmentsUpTo;
    if (shortened && i == kSegmentsAtEachEnd) {
      Add_Table_Row(A, {"...", ""});
      // After ++i, the loop continues at count - 5, the first of the last five rows.
      i = count - kSegmentsAtEachEnd - 1;
      continue;
    }
    std::string label = "Segment " + Int_To_Str(i) + ":";
    std::string value = Stream->GetSegmentName(i) + ", " +
                        Format_Count(Stream->GetSegmentSize(i) / kDriveSectorSize) + " sectors";
    // The tab tags open on the first row and close on the last, wrapping all segment rows in one
    // block; a shortened list keeps both ends, so both tags are still present.
    if (i == 0) label = "<tab>" + label;
    if (i == count - 1) value += "</tab>";
    Add_Table_Row(A, {label, value});
  }
}

std::string TImgFileDrive::Inherent_Extension() const {
  // A closed drive has no stream, so it reports "IMG".
  return dynamic_cast<const TSqueezedStream*>(Stream.get()) ? "IMC" : "IMG";
}

bool Check_Drive_Has_Sectors(const TLowLevelDrive& Drive) {
  if (Drive.Total_Sectors() > 0) return true;
  std::string detail = Drive.Info_Drive_Letter_Ex();
  if (const auto* image = dynamic_cast<const TImgFileDrive*>(&Drive))
    detail = Format("'%s' holds %d bytes, less than one sector of %d bytes.",
                    {image->Get_FileName(), image->Get_TotalBytes(), kDriveSectorSize});
  Show_Titled_Message("Drive not accessible (XR#1166)",
                      "This drive does not contain any sectors.\r" + detail, TMsgDlgType::mtError,
                      0, mbCancel);
  return false;
}

std::vector<std::string> TImgFileDrive::Source_Files() const {
  // The name opened stands first: a stream that names no segments still reads it.
  std::vector<std::string> files{FileName};
  // A closed drive lists only the name it was opened with. Segments with an empty name are
  // skipped.
  for (int32_t i = 0; Stream && i < Stream->Segment_Count(); ++i) {
    std::string name = Stream->GetSegmentName(i);
    if (!name.empty()) files.push_back(std::move(name));
  }
  return files;
}

std::string TImgFileDrive::Info_Error_Code(uint16_t ErrCode) const {
  const std::string text = Error_Code_Text(ErrCode);
  // Codes with no text in the table are described by the base class.
  return text.empty() ? TCustomImageDrive::Info_Error_Code(ErrCode) : text;
}

}  // namespace quarvel
