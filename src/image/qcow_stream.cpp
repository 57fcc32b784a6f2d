/*
 * Opens a QCOW image and its chain of backing images through libqcow, then serves reads of the top
 * image. The constructor hands Open_Chain three callbacks: one opens a single image and refuses
 * non-QCOW backing files and encrypted images, one fetches the backing file name of the image
 * opened last, and one links that image to its parent. After the chain is open, the media size of
 * the top image is required. The format version and snapshot count are read only for
 * Add_Detail_Rows. Read_At passes each read to the library's read-at-offset call and raises on a
 * negative result.
 */
#include "image/qcow_stream.h"

#include <libqcow.h>

#include "foundation/format.h"
#include "foundation/text_format.h"
#include "image/libyal_chain.h"

namespace quarvel {

namespace {

// Only the two methods known here get a name; any other value is shown as "method" plus its
// number, so the encryption error still says which one was found.
std::string Encryption_Text(uint32_t Method) {
  switch (Method) {
    case LIBQCOW_ENCRYPTION_METHOD_AES_128_CBC:
      return "AES-128-CBC";
    case LIBQCOW_ENCRYPTION_METHOD_LUKS:
      return "LUKS";
    default:
      return "method " + Int_To_Str(Method);
  }
}

}  // namespace

struct TQcowStream::TLibrary
    : TLibyalChain<libqcow_file_t, libqcow_error_t, libqcow_file_close, libqcow_file_free,
                   libqcow_error_backtrace_sprint, libqcow_error_free> {};

TQcowStream::TQcowStream(const std::string& AFileName)
    : TLibyalStream(AFileName), fLib(std::make_unique<TLibrary>()) {
  TLibrary& lib = *fLib;
  Open_Chain(
      [this](const std::string& Name) { Open_Image(Name); },
      [&lib] {
        // The backing file name of the image opened last, fetched through the library's size call
        // and its UTF-8 text call.
        return Library_Text(lib.Last(), libqcow_file_get_utf8_backing_filename_size,
                            libqcow_file_get_utf8_backing_filename, libqcow_error_free);
      },
      [this, &lib] {
        // The library refuses the link when the backing image does not match the overlay; that
        // refusal becomes an open error carrying the library's message.
        if (!lib.Link_Last(libqcow_file_set_parent_file))
          Raise_Open_Error("Its backing image does not fit it (libqcow: " + lib.Error_Text() + ")");
      });
  size64_t media = 0;
  // The media size is the one required property: without it no read can be bounded, so failure
  // raises.
  if (libqcow_file_get_media_size(lib.Top(), &media, &lib.LastError) != 1)
    Raise_Open_Error("libqcow: " + lib.Error_Text());
  Set_Media_Size(media);
  // Unlike the media size, these two results go to Optional instead of raising here, so fVersion
  // and fSnapshots may stay at 0.
  lib.Optional(libqcow_file_get_format_version(lib.Top(), &fVersion, &lib.LastError));
  lib.Optional(libqcow_file_get_number_of_snapshots(lib.Top(), &fSnapshots, &lib.LastError));
}

TQcowStream::~TQcowStream() = default;

bool TQcowStream::Has_Signature(const std::string& FileName) {
  return TLibrary::Has_Signature(libqcow_check_file_signature, FileName);
}

// The top file (Name equal to fFileName) skips the signature check, because the caller has chosen
// it; only backing files named by an image are checked.
void TQcowStream::Open_Image(const std::string& Name) {
  TLibrary& lib = *fLib;
  // A backing image may be of any format QEMU knows; only QCOW backing images are read here.
  if (Name != fFileName && !Has_Signature(Name))
    Raise_Open_Error(
        Format("Its backing image '%s' is not a QCOW image; only QCOW backing "
               "images are supported",
               {Name}));
  if (!lib.Open_Next(libqcow_file_initialize, libqcow_file_open, Name, LIBQCOW_OPEN_READ))
    Raise_Open_Error(
        Format("The QCOW image '%s' is damaged (libqcow: %s)", {Name, lib.Error_Text()}));
  // Last is the image Open_Next has just opened, so the encryption check applies to each image of
  // the chain in turn.
  libqcow_file_t* file = lib.Last();
  // Without a key the library would hand out the encrypted bytes as if they were the disk.
  uint32_t method = LIBQCOW_ENCRYPTION_METHOD_NONE;
  if (libqcow_file_get_encryption_method(file, &method, &lib.LastError) != 1)
    Raise_Open_Error("libqcow: " + lib.Error_Text());
  if (method != LIBQCOW_ENCRYPTION_METHOD_NONE)
    Raise_Open_Error(
        Format("The QCOW image '%s' is encrypted (%s); encrypted images are not "
               "supported",
               {Name, Encryption_Text(method)}));
}

void TQcowStream::Add_Detail_Rows(TDetailTable& A) const {
  Add_Table_Row(A, {"Format:", "QCOW"});
  Add_Table_Row(A, {"Format version:", Int_To_Str(fVersion)});
  Add_Virtual_Size_Row(A);
  // The snapshot row appears only for a nonzero count, while the version row always appears, even
  // when it is 0.
  if (fSnapshots != 0) Add_Table_Row(A, {"Snapshots:", Int_To_Str(fSnapshots)});
  Add_Parent_Row(A);
}

int64_t TQcowStream::Read_At(uint8_t* Buffer, int64_t Count, int64_t Offset) {
  const int64_t got = fLib->Read(libqcow_file_read_buffer_at_offset, Buffer, Count, Offset);
  // A negative count raises with the offset and count. A short but non-negative count is returned
  // unchanged.
  if (got < 0) Raise_Read_Error(Offset, Count, "libqcow: " + fLib->Error_Text());
  return got;
}

}  // namespace quarvel
