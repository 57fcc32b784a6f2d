/*
 * Chooses and builds the stream that reads or writes an image file. Image_Format_Of maps the
 * upper-cased extension to a format, and Detect_Image_Format refines that for regular files by
 * probing the signatures of the library formats, starting with the one the extension names.
 * Open_Image_Stream and Create_Image_Stream both go through Make_Stream, which builds the stream
 * class for the format. Library streams have their first sector checked right after construction,
 * and Create_Image_Stream refuses to create them. Finish_Image_Stream drains the LZ4 stream's
 * pending data before the general Flush.
 */
#include "image/image_stream_factory.h"

#include <array>

#include "foundation/format.h"
#include "foundation/text_parse.h"
#include "image/big_file_stream.h"
#include "image/ewf_stream.h"
#include "image/libyal_stream.h"
#include "image/lz4_stream.h"
#include "image/qcow_stream.h"
#include "image/segment_files.h"
#include "image/squeezed_stream.h"
#include "image/vhdi_stream.h"
#include "image/vmdk_stream.h"

namespace quarvel {

namespace {

// The engine a chunked image is created with when the caller names none.
constexpr uint8_t kDefaultEngine = 3;

// The formats read through a library. After the hinted format, Detect_Image_Format probes them in
// this order, so the first signature that matches wins.
constexpr std::array kLibraryFormats = {TImageFormat::Ewf, TImageFormat::Vmdk, TImageFormat::Vhdi,
                                        TImageFormat::Qcow};

// Only the library formats have a signature probe; every other format gives false.
bool Has_Signature(TImageFormat Format, const std::string& FileName) {
  switch (Format) {
    case TImageFormat::Ewf:
      return TEwfStream::Has_Signature(FileName);
    case TImageFormat::Vmdk:
      return TVmdkStream::Has_Signature(FileName);
    case TImageFormat::Vhdi:
      return TVhdiStream::Has_Signature(FileName);
    case TImageFormat::Qcow:
      return TQcowStream::Has_Signature(FileName);
    default:
      return false;
  }
}

// Used for the creation refusal message, which is only built for library formats, so the "raw"
// fallback does not show up there.
const char* Format_Name(TImageFormat Format) {
  switch (Format) {
    case TImageFormat::Ewf:
      return "E01";
    case TImageFormat::Vmdk:
      return "VMDK";
    case TImageFormat::Vhdi:
      return "VHD";
    case TImageFormat::Qcow:
      return "QCOW";
    default:
      return "raw";
  }
}

// Check_First_Sector runs before the stream is handed out, so whatever it throws comes out of
// Open_Image_Stream and not out of a later read.
std::unique_ptr<TStream64> Checked(std::unique_ptr<TLibyalStream> Stream) {
  Stream->Check_First_Sector();
  return Stream;
}

// Mode, SegmentSize, ExpectedSize and Engine only reach the program's own formats, and Engine only
// reaches the chunked stream; library streams are built from the file name alone.
std::unique_ptr<TStream64> Make_Stream(TImageFormat Format, const std::string& FileName,
                                       uint16_t Mode, int64_t SegmentSize, int64_t ExpectedSize,
                                       uint8_t Engine) {
  switch (Format) {
    case TImageFormat::Squeezed:
      return std::make_unique<TSqueezedStream>(FileName, Mode, SegmentSize, ExpectedSize, Engine);
    case TImageFormat::LZ4:
      return std::make_unique<TLZ4Stream>(FileName, Mode, SegmentSize, ExpectedSize);
    case TImageFormat::Ewf:
      return Checked(std::make_unique<TEwfStream>(FileName));
    case TImageFormat::Vmdk:
      return Checked(std::make_unique<TVmdkStream>(FileName));
    case TImageFormat::Vhdi:
      return Checked(std::make_unique<TVhdiStream>(FileName));
    case TImageFormat::Qcow:
      return Checked(std::make_unique<TQcowStream>(FileName));
    case TImageFormat::Raw:
      break;
  }
  // Raw, and any value the switch does not name, is opened as a plain byte file.
  return std::make_unique<TBigFileStream>(FileName, Mode, SegmentSize, ExpectedSize);
}

}  // namespace

TImageFormat Image_Format_Of(const std::string& FileName) {
  // Extract_File_Ext keeps the dot, and upper-casing makes "disk.Vhdx" give ".VHDX", which maps to
  // Vhdi.
  const std::string ext = Upper_Case(Extract_File_Ext(FileName));
  if (ext == ".IMC") return TImageFormat::Squeezed;
  if (ext == ".IMZ") return TImageFormat::LZ4;
  if (ext == ".E01" || ext == ".S01") return TImageFormat::Ewf;
  if (ext == ".VMDK") return TImageFormat::Vmdk;
  if (ext == ".VHD" || ext == ".VHDX") return TImageFormat::Vhdi;
  if (ext == ".QCOW" || ext == ".QCOW2") return TImageFormat::Qcow;
  return TImageFormat::Raw;
}

bool Is_Library_Format(TImageFormat Format) {
  for (const TImageFormat f : kLibraryFormats)
    if (f == Format) return true;
  return false;
}

TImageFormat Detect_Image_Format(const std::string& FileName) {
  const TImageFormat hinted = Image_Format_Of(FileName);
  // Opening a device or FIFO to look at its first bytes could block or read what is no image.
  if (!Is_Regular_File(FileName)) return hinted;
  // When the extension already names the right library format, one probe is enough.
  if (Is_Library_Format(hinted) && Has_Signature(hinted, FileName)) return hinted;
  // A VMDK file named "disk.img" is hinted Raw, so the loop probes Ewf, finds no match, then
  // probes Vmdk and returns Vmdk.
  for (const TImageFormat f : kLibraryFormats)
    if (f != hinted && Has_Signature(f, FileName)) return f;
  // No signature matched: the extension decides. A damaged .vmdk therefore still goes to the VMDK
  // library, which reports what is wrong.
  return hinted;
}

std::unique_ptr<TStream64> Open_Image_Stream(const std::string& FileName, uint16_t Mode,
                                             int64_t SegmentSize) {
  // Opening has no expected size, so 0 is passed, along with the default engine.
  return Make_Stream(Detect_Image_Format(FileName), FileName, Mode, SegmentSize, 0, kDefaultEngine);
}

std::unique_ptr<TStream64> Create_Image_Stream(const std::string& FileName, int64_t SegmentSize,
                                               int64_t ExpectedSize, uint8_t Engine) {
  // The file is about to be created or truncated, so there is nothing to probe and the extension
  // alone decides the format.
  const TImageFormat format = Image_Format_Of(FileName);
  if (Is_Library_Format(format))
    throw EFCreateError(
        Format("Cannot create file %s. %s images are only read; images are "
               "written as raw, IMZ or IMC",
               {FileName, Format_Name(format)}));
  return Make_Stream(format, FileName, fmCreate, SegmentSize, ExpectedSize, Engine);
}

void Finish_Image_Stream(TStream64& Stream) {
  // The LZ4 stream keeps its last segment in memory until Flush_UC, so Flush_UC has to come before
  // the general Flush.
  if (auto* lz4 = dynamic_cast<TLZ4Stream*>(&Stream)) lz4->Flush_UC();
  Stream.Flush();
}

}  // namespace quarvel
