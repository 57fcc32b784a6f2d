/*
 * Reads an E01 image through libewf. The constructor globs the segment files beside the named one
 * and checks that each is a regular file. It opens them together on one handle, refuses a
 * corrupted set, a logical format or an unreadable media size, and reads the header values and
 * stored hashes for Add_Detail_Rows. Read_At, after every library read, takes over newly reported
 * checksum errors as disjoint byte ranges in fBadRanges and ends the returned count before them.
 */
#include "image/ewf_stream.h"

#include <libewf.h>

#include <cstring>

#include "foundation/format.h"
#include "foundation/text_format.h"
#include "image/libyal_chain.h"
#include "image/segment_files.h"

namespace quarvel {

namespace {

// Header values longer than this are not the names and dates they should be.
constexpr size_t kMaxHeaderValueBytes = 64 * 1024;
// Characters of a header value shown in the details.
constexpr size_t kShownHeaderChars = 200;

constexpr size_t kMd5Bytes = 16;
constexpr size_t kSha1Bytes = 20;

// Writes the high nibble, then the low one, of each byte, so 0xA5 becomes "a5" and the 16 MD5
// bytes give 32 characters.
std::string Hex(const uint8_t* Bytes, size_t Count) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < Count; ++i) {
    text += kDigits[Bytes[i] >> 4];
    text += kDigits[Bytes[i] & 15];
  }
  return text;
}

std::string Format_Text(uint8_t Format) {
  switch (Format) {
    case LIBEWF_FORMAT_ENCASE1:
      return "EnCase 1";
    case LIBEWF_FORMAT_ENCASE2:
      return "EnCase 2";
    case LIBEWF_FORMAT_ENCASE3:
      return "EnCase 3";
    case LIBEWF_FORMAT_ENCASE4:
      return "EnCase 4";
    case LIBEWF_FORMAT_ENCASE5:
      return "EnCase 5";
    case LIBEWF_FORMAT_ENCASE6:
      return "EnCase 6";
    case LIBEWF_FORMAT_ENCASE7:
      return "EnCase 7";
    case LIBEWF_FORMAT_SMART:
      return "SMART";
    case LIBEWF_FORMAT_FTK_IMAGER:
      return "FTK Imager";
    case LIBEWF_FORMAT_LINEN5:
      return "linen 5";
    case LIBEWF_FORMAT_LINEN6:
      return "linen 6";
    case LIBEWF_FORMAT_LINEN7:
      return "linen 7";
    case LIBEWF_FORMAT_EWF:
      return "EWF";
    case LIBEWF_FORMAT_EWFX:
      return "EWFX";
    default:
      return "unknown variant " + Int_To_Str(Format);
  }
}

bool Is_Logical_Format(uint8_t Format) {
  return Format == LIBEWF_FORMAT_LOGICAL_ENCASE5 || Format == LIBEWF_FORMAT_LOGICAL_ENCASE6 ||
         Format == LIBEWF_FORMAT_LOGICAL_ENCASE7;
}

// The header values shown, with their labels, in this order.
constexpr std::pair<const char*, const char*> kHeaderValues[] = {
    {"case_number", "Case number:"},
    {"evidence_number", "Evidence number:"},
    {"examiner_name", "Examiner:"},
    {"description", "Description:"},
    {"notes", "Notes:"},
    {"acquiry_date", "Acquisition date:"},
    {"acquiry_software_version", "Acquisition software:"},
};

}  // namespace

struct TEwfStream::TLibrary
    : TLibyalChain<libewf_handle_t, libewf_error_t, libewf_handle_close, libewf_handle_free,
                   libewf_error_backtrace_sprint, libewf_error_free> {
  TLibrary() = default;
  TLibrary(const TLibrary&) = delete;
  TLibrary& operator=(const TLibrary&) = delete;
  ~TLibrary() {
    // The names came from libewf_glob and are released by the library's own function with the
    // count it returned.
    if (Names) libewf_glob_free(Names, NameCount, nullptr);
  }
  // The segment files the library found, as it hands them to its open function.
  char** Names = nullptr;
  int NameCount = 0;
};

TEwfStream::TEwfStream(const std::string& AFileName)
    : TLibyalStream(AFileName), fLib(std::make_unique<TLibrary>()) {
  // The handle must be open before the format and media size can be asked for.
  Open_Segments();
  uint8_t format = 0;
  if (libewf_handle_get_format(fLib->Top(), &format, &fLib->LastError) != 1)
    Raise_Open_Error("libewf: " + fLib->Error_Text());
  if (Is_Logical_Format(format))
    Raise_Open_Error("It is a logical evidence file: it holds files, not the sectors of a disk");
  fFormat = Format_Text(format);
  size64_t media = 0;
  if (libewf_handle_get_media_size(fLib->Top(), &media, &fLib->LastError) != 1)
    Raise_Open_Error("libewf: " + fLib->Error_Text());
  Set_Media_Size(media);
  Read_Acquisition_Data();
}

TEwfStream::~TEwfStream() = default;

bool TEwfStream::Has_Signature(const std::string& FileName) {
  return TLibrary::Has_Signature(libewf_check_file_signature, FileName);
}

void TEwfStream::Open_Segments() {
  TLibrary& lib = *fLib;
  // Segment names come from the library's glob on the given name; a failing glob or an empty list
  // stops the open.
  if (libewf_glob(fFileName.c_str(), fFileName.size(), LIBEWF_FORMAT_UNKNOWN, &lib.Names,
                  &lib.NameCount, &lib.LastError) != 1 ||
      lib.NameCount < 1)
    Raise_Open_Error("Its segment files cannot be listed (libewf: " + lib.Error_Text() + ")");
  for (int i = 0; i < lib.NameCount; ++i) {
    const std::string name = lib.Names[i];
    // A device or FIFO under a segment's name would be read (or block) as if it were one.
    if (!Is_Regular_File(name))
      Raise_Open_Error(Format("Its segment file '%s' is not a regular file", {name}));
    // The named file is fFileName itself, so only the other segments are passed to Add_File.
    if (name != fFileName) Add_File(name);
  }
  libewf_handle_t* handle = nullptr;
  if (libewf_handle_initialize(&handle, &lib.LastError) != 1)
    Raise_Open_Error("libewf: " + lib.Error_Text());
  // The handle is given to lib before the open is tried; Opened is called only after the open
  // succeeds.
  lib.Add(handle);
  if (libewf_handle_open(handle, lib.Names, lib.NameCount, LIBEWF_OPEN_READ, &lib.LastError) != 1)
    Raise_Open_Error("The E01 image is damaged or incomplete (libewf: " + lib.Error_Text() + ")");
  lib.Opened();
  // The library opens an incomplete set and serves the missing part as zeros: refused here.
  if (libewf_handle_segment_files_corrupted(lib.Top(), &lib.LastError) != 0)
    Raise_Open_Error(
        Format("The E01 image is incomplete: a segment file after '%s' is missing, or one of its "
               "%d segment files is truncated or damaged",
               {Extract_File_Name(lib.Names[lib.NameCount - 1]), lib.NameCount}));
}

std::string TEwfStream::Header_Value(const char* Identifier) const {
  TLibrary& lib = *fLib;
  const auto* id = reinterpret_cast<const uint8_t*>(Identifier);
  const size_t id_length = std::strlen(Identifier);
  size_t size = 0;
  const int sized =
      libewf_handle_get_utf8_header_value_size(lib.Top(), id, id_length, &size, &lib.LastError);
  lib.Optional(sized);
  // An absent, empty or overlong value yields "", which Read_Acquisition_Data takes as no row.
  if (sized != 1 || size == 0 || size > kMaxHeaderValueBytes) return "";
  // One zero byte more than the library is told of, so the text always ends in a zero byte when
  // read as a C string.
  std::vector<uint8_t> value(size + 1, 0);
  const int got = libewf_handle_get_utf8_header_value(lib.Top(), id, id_length, value.data(), size,
                                                      &lib.LastError);
  lib.Optional(got);
  if (got != 1) return "";
  return Printable_Library_Text(reinterpret_cast<const char*>(value.data()), kShownHeaderChars);
}

void TEwfStream::Read_Acquisition_Data() {
  TLibrary& lib = *fLib;
  for (const auto& [identifier, label] : kHeaderValues) {
    std::string value = Header_Value(identifier);
    if (!value.empty()) fHeaderRows.emplace_back(label, std::move(value));
  }
  uint8_t md5[kMd5Bytes] = {};
  const int has_md5 = libewf_handle_get_md5_hash(lib.Top(), md5, sizeof md5, &lib.LastError);
  lib.Optional(has_md5);
  // A hash stays "" unless the library returns it; Add_Detail_Rows then shows "none" for MD5 and
  // no row for SHA1.
  if (has_md5 == 1) fMD5 = Hex(md5, sizeof md5);
  uint8_t sha1[kSha1Bytes] = {};
  const int has_sha1 = libewf_handle_get_sha1_hash(lib.Top(), sha1, sizeof sha1, &lib.LastError);
  lib.Optional(has_sha1);
  if (has_sha1 == 1) fSHA1 = Hex(sha1, sizeof sha1);
  // A failing query leaves the field 0, and a zero field gets no detail row.
  lib.Optional(libewf_handle_get_bytes_per_sector(lib.Top(), &fBytesPerSector, &lib.LastError));
  lib.Optional(
      libewf_handle_get_number_of_acquiry_errors(lib.Top(), &fAcquiryErrors, &lib.LastError));
}

void TEwfStream::Add_Detail_Rows(TDetailTable& A) const {
  Add_Table_Row(A, {"Format:", "E01 (" + fFormat + ")"});
  for (const auto& [label, value] : fHeaderRows) Add_Table_Row(A, {label, value});
  Add_Table_Row(A, {"Stored MD5:", fMD5.empty() ? "none" : fMD5});
  if (!fSHA1.empty()) Add_Table_Row(A, {"Stored SHA1:", fSHA1});
  if (fBytesPerSector != 0)
    Add_Table_Row(A, {"Media sector size:", Int_To_Str(fBytesPerSector) + " bytes"});
  if (fAcquiryErrors != 0)
    Add_Table_Row(A, {"Acquisition errors:", Int_To_Str(fAcquiryErrors) + " ranges"});
}

void TEwfStream::Note_Checksum_Errors() {
  TLibrary& lib = *fLib;
  uint32_t count = 0;
  const int counted =
      libewf_handle_get_number_of_checksum_errors(lib.Top(), &count, &lib.LastError);
  lib.Optional(counted);
  if (counted != 1) return;
  // Without a known sector size, ranges are counted in 512-byte units.
  const int64_t unit = fBytesPerSector != 0 ? fBytesPerSector : 512;
  // Only errors numbered from fChecksumErrorsSeen up are read, so each one is taken over once; one
  // that the library fails to return still counts as seen.
  for (; fChecksumErrorsSeen < count; ++fChecksumErrorsSeen) {
    uint64_t first = 0;
    uint64_t sectors = 0;
    const int got = libewf_handle_get_checksum_error(lib.Top(), fChecksumErrorsSeen, &first,
                                                     &sectors, &lib.LastError);
    lib.Optional(got);
    if (got != 1) continue;
    // Sector numbers come from the library; kept inside the media before multiplying.
    const auto media_units = static_cast<uint64_t>(fSize64 / unit + 1);
    if (first >= media_units || sectors == 0) continue;
    sectors = std::min(sectors, media_units - first);
    int64_t start = static_cast<int64_t>(first) * unit;
    int64_t end = start + static_cast<int64_t>(sectors) * unit;
    // Merge with every range it touches so the ranges stay disjoint.
    auto it = fBadRanges.upper_bound(start);
    // upper_bound finds the first range starting after start, and the one before it is included
    // when it reaches start. With ranges 0-512 and 1024-1536, a new 512-1024 takes in both and
    // leaves the single range 0-1536.
    if (it != fBadRanges.begin() && std::prev(it)->second >= start) --it;
    while (it != fBadRanges.end() && it->first <= end) {
      start = std::min(start, it->first);
      end = std::max(end, it->second);
      it = fBadRanges.erase(it);
    }
    fBadRanges.emplace(start, end);
  }
}

int64_t TEwfStream::Read_At(uint8_t* Buffer, int64_t Count, int64_t Offset) {
  TLibrary& lib = *fLib;
  const int64_t got = lib.Read(libewf_handle_read_random, Buffer, Count, Offset);
  if (got < 0) Raise_Read_Error(Offset, Count, "libewf: " + lib.Error_Text());
  // Checksum errors are collected after the read, so any the library reports for the chunks just
  // read are seen here.
  Note_Checksum_Errors();
  int64_t good = got;
  if (fBadRanges.empty() || good == 0) return good;
  // The library hands out a damaged chunk's bytes all the same; they end the read here.
  auto it = fBadRanges.upper_bound(Offset);
  // When Offset lies inside a damaged range, nothing is returned: with a range 512-1536, a read at
  // 1000 gives 0.
  if (it != fBadRanges.begin() && std::prev(it)->second > Offset) return 0;
  // Otherwise the read ends where the next damaged range starts: Offset 1000, 4096 bytes read and
  // a range from 2048 give 1048.
  if (it != fBadRanges.end() && it->first < Offset + good) good = it->first - Offset;
  return good;
}

}  // namespace quarvel
