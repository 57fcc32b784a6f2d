/*
 * Reads a VHD or VHDX disk through libvhdi as one stream and follows a differencing disk to the
 * parents it names. The constructor gives Open_Chain three callbacks: Open_Disk opens one file by
 * name, Stored_Parent returns the parent name that the last opened file stores, and the third
 * links the last file to its parent. Once the chain is open, the media size and the descriptive
 * fields are read from lib.Top(). Read_At and Add_Detail_Rows use that state.
 */
#include "image/vhdi_stream.h"

#include <libvhdi.h>

#include <utility>
#include <vector>

#include "foundation/format.h"
#include "foundation/text_format.h"
#include "image/libyal_chain.h"

namespace quarvel {

namespace {

// Library disk-type codes become display words. Any other code is shown by its number, so code 9
// reads "unknown (9)".
std::string Disk_Type_Text(uint32_t Type) {
  switch (Type) {
    case LIBVHDI_DISK_TYPE_FIXED:
      return "fixed";
    case LIBVHDI_DISK_TYPE_DYNAMIC:
      return "dynamic";
    case LIBVHDI_DISK_TYPE_DIFFERENTIAL:
      return "differencing";
    default:
      return "unknown (" + Int_To_Str(Type) + ")";
  }
}

}  // namespace

// Binds TLibyalChain to libvhdi's file type, its error type, and its close, free and error-text
// functions.
struct TVhdiStream::TLibrary
    : TLibyalChain<libvhdi_file_t, libvhdi_error_t, libvhdi_file_close, libvhdi_file_free,
                   libvhdi_error_backtrace_sprint, libvhdi_error_free> {};

TVhdiStream::TVhdiStream(const std::string& AFileName)
    : TLibyalStream(AFileName), fLib(std::make_unique<TLibrary>()) {
  TLibrary& lib = *fLib;
  Open_Chain(
      [this](const std::string& Name) { Open_Disk(Name); }, [this] { return Stored_Parent(); },
      [this, &lib] {
        if (!lib.Link_Last(libvhdi_file_set_parent_file))
          Raise_Open_Error("Its parent disk does not fit it (libvhdi: " + lib.Error_Text() + ")");
      });
  size64_t media = 0;
  // Only the media size is required, so a failing getter raises. The getters below go to
  // lib.Optional instead of being checked against 1.
  if (libvhdi_file_get_media_size(lib.Top(), &media, &lib.LastError) != 1)
    Raise_Open_Error("libvhdi: " + lib.Error_Text());
  Set_Media_Size(media);
  lib.Optional(libvhdi_file_get_file_type(lib.Top(), &fFileType, &lib.LastError));
  lib.Optional(libvhdi_file_get_disk_type(lib.Top(), &fDiskType, &lib.LastError));
  lib.Optional(
      libvhdi_file_get_format_version(lib.Top(), &fMajorVersion, &fMinorVersion, &lib.LastError));
  lib.Optional(libvhdi_file_get_bytes_per_sector(lib.Top(), &fBytesPerSector, &lib.LastError));
}

TVhdiStream::~TVhdiStream() = default;

bool TVhdiStream::Has_Signature(const std::string& FileName) {
  return TLibrary::Has_Signature(libvhdi_check_file_signature, FileName);
}

void TVhdiStream::Open_Disk(const std::string& Name) {
  if (!fLib->Open_Next(libvhdi_file_initialize, libvhdi_file_open, Name, LIBVHDI_OPEN_READ))
    Raise_Open_Error(
        Format("The virtual disk '%s' is damaged (libvhdi: %s)", {Name, fLib->Error_Text()}));
}

std::string TVhdiStream::Stored_Parent() {
  TLibrary& lib = *fLib;
  libvhdi_file_t* last = lib.Last();
  uint32_t type = 0;
  if (libvhdi_file_get_disk_type(last, &type, &lib.LastError) != 1)
    Raise_Open_Error("libvhdi: " + lib.Error_Text());
  // A disk of any type other than differencing ends the chain with an empty name, so it is never
  // asked for a parent.
  if (type != LIBVHDI_DISK_TYPE_DIFFERENTIAL) return "";
  std::string parent = Library_Text(last, libvhdi_file_get_utf8_parent_filename_size,
                                    libvhdi_file_get_utf8_parent_filename, libvhdi_error_free);
  // A differencing disk that stores no parent name cannot be read. It is refused, not treated as
  // the end of the chain.
  if (parent.empty()) Raise_Open_Error("It is a differencing disk that names no parent disk");
  return parent;
}

std::string TVhdiStream::Format_Name() const {
  // Any file type other than VHDX, the starting 0 included, is reported as VHD.
  return fFileType == LIBVHDI_FILE_TYPE_VHDX ? "VHDX" : "VHD";
}

void TVhdiStream::Add_Detail_Rows(TDetailTable& A) const {
  Add_Table_Row(A, {"Format:", Format_Name()});
  Add_Table_Row(A,
                {"Format version:", Int_To_Str(fMajorVersion) + "." + Int_To_Str(fMinorVersion)});
  Add_Table_Row(A, {"Disk type:", Disk_Type_Text(fDiskType)});
  Add_Virtual_Size_Row(A);
  // The field starts at 0, so this row is left out unless a nonzero size was stored in it.
  if (fBytesPerSector != 0)
    Add_Table_Row(A, {"Media sector size:", Int_To_Str(fBytesPerSector) + " bytes"});
  Add_Parent_Row(A);
}

int64_t TVhdiStream::Read_At(uint8_t* Buffer, int64_t Count, int64_t Offset) {
  const int64_t got = fLib->Read(libvhdi_file_read_buffer_at_offset, Buffer, Count, Offset);
  // A negative result becomes a read error that names the offset and count. Any other result is
  // returned unchanged.
  if (got < 0) Raise_Read_Error(Offset, Count, "libvhdi: " + fLib->Error_Text());
  return got;
}

}  // namespace quarvel
