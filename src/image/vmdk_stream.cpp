/*
 * Reads a VMware VMDK disk through libvmdk as one stream: the descriptor or sparse file, the
 * extent files it names, and any parent disks. The constructor gives Open_Chain three callbacks:
 * one opens a disk, one returns the parent name stored by the last handle, and one links the last
 * handle to its parent. It then reads the media size and the descriptive fields from lib.Top().
 * Open_Disk checks each extent of a handle before libvmdk opens the extent data files, so a bad
 * extent is reported by its own name first.
 */
#include "image/vmdk_stream.h"

#include <libvmdk.h>

#include <utility>
#include <vector>

#include "foundation/format.h"
#include "foundation/text_format.h"
#include "image/libyal_chain.h"
#include "image/segment_files.h"

namespace quarvel {

namespace {

std::string Disk_Type_Text(int Type) {
  switch (Type) {
    case LIBVMDK_DISK_TYPE_2GB_EXTENT_FLAT:
      return "2GB extent flat";
    case LIBVMDK_DISK_TYPE_2GB_EXTENT_SPARSE:
      return "2GB extent sparse";
    case LIBVMDK_DISK_TYPE_CUSTOM:
      return "custom";
    case LIBVMDK_DISK_TYPE_DEVICE:
      return "device";
    case LIBVMDK_DISK_TYPE_DEVICE_PARITIONED:
      return "partitioned device";
    case LIBVMDK_DISK_TYPE_MONOLITHIC_FLAT:
      return "monolithic flat";
    case LIBVMDK_DISK_TYPE_MONOLITHIC_SPARSE:
      return "monolithic sparse";
    case LIBVMDK_DISK_TYPE_STREAM_OPTIMIZED:
      return "stream optimized";
    case LIBVMDK_DISK_TYPE_VMFS_FLAT:
      return "VMFS flat";
    case LIBVMDK_DISK_TYPE_VMFS_FLAT_PRE_ALLOCATED:
      return "VMFS flat pre-allocated";
    case LIBVMDK_DISK_TYPE_VMFS_FLAT_ZEROED:
      return "VMFS flat zeroed";
    case LIBVMDK_DISK_TYPE_VMFS_RAW:
      return "VMFS raw";
    case LIBVMDK_DISK_TYPE_VMFS_RDM:
      return "VMFS raw device map";
    case LIBVMDK_DISK_TYPE_VMFS_RDMP:
      return "VMFS raw device map (passthrough)";
    case LIBVMDK_DISK_TYPE_VMFS_SPARSE:
      return "VMFS sparse";
    case LIBVMDK_DISK_TYPE_VMFS_SPARSE_THIN:
      return "VMFS sparse thin";
    default:
      return "unknown (" + Int_To_Str(Type) + ")";
  }
}

// Extents that stand for a device rather than a file: never opened.
bool Is_Device_Extent(int Type) {
  return Type == LIBVMDK_EXTENT_TYPE_VMFS_RAW || Type == LIBVMDK_EXTENT_TYPE_VMFS_RDM;
}

}  // namespace

// Binds TLibyalChain to libvmdk's handle type, its error type, and its close, free and error-text
// functions.
struct TVmdkStream::TLibrary
    : TLibyalChain<libvmdk_handle_t, libvmdk_error_t, libvmdk_handle_close, libvmdk_handle_free,
                   libvmdk_error_backtrace_sprint, libvmdk_error_free> {};

TVmdkStream::TVmdkStream(const std::string& AFileName)
    : TLibyalStream(AFileName), fLib(std::make_unique<TLibrary>()) {
  TLibrary& lib = *fLib;
  Open_Chain(
      [this](const std::string& Name) { Open_Disk(Name); },
      [&lib] {
        // The parent name is read from the last handle with no disk-type check beforehand.
        return Library_Text(lib.Last(), libvmdk_handle_get_utf8_parent_filename_size,
                            libvmdk_handle_get_utf8_parent_filename, libvmdk_error_free);
      },
      [this, &lib] {
        if (!lib.Link_Last(libvmdk_handle_set_parent_handle))
          Raise_Open_Error("Its parent disk does not fit it (libvmdk: " + lib.Error_Text() + ")");
      });
  size64_t media = 0;
  // A missing media size is fatal. The three getters below only go to lib.Optional.
  if (libvmdk_handle_get_media_size(lib.Top(), &media, &lib.LastError) != 1)
    Raise_Open_Error("libvmdk: " + lib.Error_Text());
  Set_Media_Size(media);
  lib.Optional(libvmdk_handle_get_disk_type(lib.Top(), &fDiskType, &lib.LastError));
  lib.Optional(libvmdk_handle_get_number_of_extents(lib.Top(), &fExtents, &lib.LastError));
  lib.Optional(libvmdk_handle_get_content_identifier(lib.Top(), &fContentId, &lib.LastError));
}

TVmdkStream::~TVmdkStream() = default;

bool TVmdkStream::Has_Signature(const std::string& FileName) {
  return TLibrary::Has_Signature(libvmdk_check_file_signature, FileName);
}

void TVmdkStream::Open_Disk(const std::string& Name) {
  TLibrary& lib = *fLib;
  if (!lib.Open_Next(libvmdk_handle_initialize, libvmdk_handle_open, Name, LIBVMDK_OPEN_READ))
    Raise_Open_Error(
        Format("The VMDK descriptor of '%s' is damaged (libvmdk: %s)", {Name, lib.Error_Text()}));
  libvmdk_handle_t* handle = lib.Last();
  int count = 0;
  // The extent count comes from the handle just opened, lib.Last(), not from the top of the chain.
  if (libvmdk_handle_get_number_of_extents(handle, &count, &lib.LastError) != 1)
    Raise_Open_Error("libvmdk: " + lib.Error_Text());
  // The library looks for every extent by its last name component in the descriptor's
  // folder; each must be there as a regular file before it is opened.
  for (int i = 0; i < count; ++i) {
    libvmdk_extent_descriptor_t* extent = nullptr;
    if (libvmdk_handle_get_extent_descriptor(handle, i, &extent, &lib.LastError) != 1)
      Raise_Open_Error("libvmdk: " + lib.Error_Text());
    int type = 0;
    const bool typed = libvmdk_extent_descriptor_get_type(extent, &type, &lib.LastError) == 1;
    const std::string stored =
        Library_Text(extent, libvmdk_extent_descriptor_get_utf8_filename_size,
                     libvmdk_extent_descriptor_get_utf8_filename, libvmdk_error_free);
    // The descriptor is freed before the checks below, each of which may raise, so it is released
    // on every path. For the same reason the type result was kept in typed.
    libvmdk_extent_descriptor_free(&extent, nullptr);
    if (!typed) Raise_Open_Error("libvmdk: " + lib.Error_Text());
    // A raw or raw-device-map extent stands for a device, so the whole disk is refused. The stored
    // name goes through Printable_Library_Text with a limit of 200.
    if (Is_Device_Extent(type))
      Raise_Open_Error(Format("Its extent %d maps a raw device ('%s'), which is not read",
                              {i, Printable_Library_Text(stored.c_str(), 200)}));
    if (stored.empty()) continue;  // a zero extent has no file
    // Only the last path component of the stored name counts, split at either slash, so
    // "vm/disk-s001.vmdk" becomes "disk-s001.vmdk". It is then joined to Extract_File_Path(Name).
    const size_t cut = stored.find_last_of("/\\");
    const std::string file =
        Extract_File_Path(Name) + (cut == std::string::npos ? stored : stored.substr(cut + 1));
    // The hint in brackets is added only when the only extent is a sparse extent. Any other
    // failing extent gets no suffix.
    if (!Is_Regular_File(file))
      Raise_Open_Error(
          Format("Its extent file '%s' is missing or not a regular file%s",
                 {file, count == 1 && type == LIBVMDK_EXTENT_TYPE_SPARSE
                            ? " (a single-file VMDK is read under the name it was created with)"
                            : ""}));
    // An extent that is the opened file itself is not handed to Add_File.
    if (file != Name) Add_File(file);
  }
  // The extent data files are opened only after every extent above has passed its checks.
  if (libvmdk_handle_open_extent_data_files(handle, &lib.LastError) != 1)
    Raise_Open_Error(Format("The extent files of '%s' cannot be opened (libvmdk: %s)",
                            {Name, lib.Error_Text()}));
}

void TVmdkStream::Add_Detail_Rows(TDetailTable& A) const {
  Add_Table_Row(A, {"Format:", "VMDK"});
  Add_Table_Row(A, {"Disk type:", Disk_Type_Text(fDiskType)});
  Add_Virtual_Size_Row(A);
  Add_Table_Row(A, {"Extents:", Int_To_Str(fExtents)});
  // The content ID goes to Int_To_Hex with 8 digits, which covers the full 32-bit field.
  Add_Table_Row(A, {"Content ID:", Int_To_Hex(fContentId, 8)});
  Add_Parent_Row(A);
}

int64_t TVmdkStream::Read_At(uint8_t* Buffer, int64_t Count, int64_t Offset) {
  const int64_t got = fLib->Read(libvmdk_handle_read_buffer_at_offset, Buffer, Count, Offset);
  // A negative result becomes a read error that names the offset and count. Any other result is
  // returned unchanged.
  if (got < 0) Raise_Read_Error(Offset, Count, "libvmdk: " + fLib->Error_Text());
  return got;
}

}  // namespace quarvel
