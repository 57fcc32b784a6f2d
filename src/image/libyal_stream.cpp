/*
 * Implements the shared parts of the libyal-based read-only image streams: reads clipped to the
 * media size, the list of files an image is read from, detail rows and error reports. It also
 * holds helpers that locate and bound parent images and clean up library text. Read clips each
 * request and leaves the fetch to the format's Read_At, advancing the position by what it returns.
 * TParentChain records each image visited by device and inode, so a chain that returns to a file,
 * even under another name, is refused.
 */
#include "image/libyal_stream.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "foundation/format.h"
#include "foundation/text_format.h"
#include "image/segment_files.h"

namespace quarvel {

// The named file becomes segment 0 here, so extent and parent files added later always follow it.
TLibyalStream::TLibyalStream(std::string AFileName) : fFileName(std::move(AFileName)) {
  fReadOnly = true;
  Add_File(fFileName);
}

TLibyalStream::~TLibyalStream() = default;

int32_t TLibyalStream::Read(void* Buffer, int32_t Count) {
  if (Count <= 0 || fPos64 >= fSize64) return 0;
  // Example: size 1000, position 900, Count 512 gives wanted = 100.
  const int64_t wanted = std::min<int64_t>(Count, fSize64 - fPos64);
  const int64_t got = Read_At(static_cast<uint8_t*>(Buffer), wanted, fPos64);
  // The position advances only by the bytes actually returned, so a short read leaves the next
  // call at the first byte not yet read.
  fPos64 += got;
  return static_cast<int32_t>(got);
}

int32_t TLibyalStream::Write(const void*, int32_t) {
  return 0;
}

void TLibyalStream::SetSize64(int64_t) {
  throw EStreamError(Format("Cannot change size of read-only stream %s", {fFileName}));
}

std::string TLibyalStream::GetSegmentName(int32_t Index) {
  // An index out of range gives "" instead of throwing.
  if (Index < 0 || Index >= Segment_Count()) return "";
  return fFiles[static_cast<size_t>(Index)];
}

int64_t TLibyalStream::GetSegmentSize(int32_t Index) {
  if (Index < 0 || Index >= Segment_Count()) return 0;
  return fFileSizes[static_cast<size_t>(Index)];
}

int32_t TLibyalStream::Segment_Count() {
  return static_cast<int32_t>(fFiles.size());
}

std::string TLibyalStream::Info() {
  return Format_Name() + " image " + fFileName;
}

void TLibyalStream::Check_First_Sector() {
  uint8_t sector[512];
  // A media smaller than a sector is read only up to its length; an empty media skips the check.
  const int64_t count = std::min<int64_t>(sizeof sector, fSize64);
  if (count <= 0) return;
  try {
    Read_At(sector, count, 0);
  } catch (const EInOutError& e) {
    Raise_Open_Error("Its first sector cannot be read: " + e.Message());
  }
}

void TLibyalStream::Add_Virtual_Size_Row(TDetailTable& A) const {
  Add_Table_Row(A, {"Virtual size:", Format_Count(fSize64) + " bytes"});
}

void TLibyalStream::Add_Parent_Row(TDetailTable& A) const {
  Add_Table_Row(
      A, {"Parent:", fParent.empty() ? "none" : Printable_Library_Text(fParent.c_str(), 400)});
}

void TLibyalStream::Set_Media_Size(uint64_t Bytes) {
  // The limit is checked before the cast: a value of 2^63 or more would turn negative as int64_t.
  if (Bytes > static_cast<uint64_t>(kMaxLibyalMediaBytes))
    Raise_Open_Error(Format("Its header gives a media size of %u bytes, more than any disk holds",
                            {static_cast<unsigned long long>(Bytes)}));
  fSize64 = static_cast<int64_t>(Bytes);
}

void TLibyalStream::Add_File(const std::string& Name) {
  struct stat st {};
  fFiles.push_back(Name);
  // A file that stat cannot read is still listed, with size 0.
  fFileSizes.push_back(stat(Name.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0);
}

void TLibyalStream::Raise_Open_Error(const std::string& Detail) const {
  throw EFOpenError(Format("Cannot open file %s. %s.", {fFileName, Detail}));
}

void TLibyalStream::Raise_Read_Error(int64_t Offset, int64_t Count,
                                     const std::string& Detail) const {
  throw EInOutError(Format("Cannot read %d bytes at offset %d of %s image '%s': %s",
                           {Count, Offset, Format_Name(), fFileName, Detail}),
                    EIO);
}

bool Is_Regular_File(const std::string& Name) {
  struct stat st {};
  return stat(Name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Resolve_Related_File(const std::string& Image, const std::string& Stored) {
  if (Stored.empty()) return "";
  const std::string folder = Extract_File_Path(Image);
  std::string as_stored = Stored;
  if (as_stored.front() != '/' && !folder.empty()) as_stored = folder + as_stored;
  if (Is_Regular_File(as_stored)) return as_stored;
  // Both separators count, so a reference such as "C:\vm\base.vhd" yields "base.vhd".
  const size_t cut = Stored.find_last_of("/\\");
  const std::string last = cut == std::string::npos ? Stored : Stored.substr(cut + 1);
  // Refusing "." and ".." keeps the fallback from naming the folder itself or its parent.
  if (last.empty() || last == "." || last == "..") return "";
  const std::string beside = folder + last;
  return Is_Regular_File(beside) ? beside : "";
}

TParentChain::TParentChain(const std::string& Top) : fTop(Top) {
  Enter(Top);
}

void TParentChain::Enter(const std::string& Parent) {
  struct stat st {};
  if (stat(Parent.c_str(), &st) != 0)
    throw EFOpenError(
        Format("Cannot open file %s. The parent image '%s' was not found.", {fTop, Parent}));
  const std::pair<uint64_t, uint64_t> id{st.st_dev, st.st_ino};
  // Comparing device and inode catches a loop through links or differently spelled paths.
  if (std::find(fSeen.begin(), fSeen.end(), id) != fSeen.end())
    throw EFOpenError(
        Format("Cannot open file %s. Its chain of parent images returns to '%s'.", {fTop, Parent}));
  // The top image is the first entry and the count is checked before adding, so 16 parents pass
  // and the 17th is refused.
  if (static_cast<int>(fSeen.size()) > kMaxParentImages)
    throw EFOpenError(Format("Cannot open file %s. It has more than %d parent images.",
                             {fTop, kMaxParentImages}));
  fSeen.push_back(id);
}

std::string Printable_Library_Text(const char* Text, size_t MaxLength) {
  std::string out;
  for (const char* p = Text; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    // Cut only before a character's first byte, never inside one.
    if (out.size() >= MaxLength && ((c & 0xC0) != 0x80 || out.size() >= MaxLength + 3)) break;
    // Control characters become spaces and angle brackets become square ones, so the text cannot
    // carry info markup.
    if (c < 0x20 || c == 0x7F)
      out += ' ';
    else if (c == '<')
      out += '[';
    else if (c == '>')
      out += ']';
    else
      out += static_cast<char>(c);
  }
  return out;
}

}  // namespace quarvel
