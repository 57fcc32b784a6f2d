// The common ground of the images read through the libyal libraries (E01, VMDK, VHD/VHDX,
// QCOW): a read-only stream over the media the library reconstructs. The libraries parse the
// files; this side only bounds what they report, names the files they read and turns their
// errors into the program's exceptions, with the image's name and the library's own words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/info_markup.h"
#include "image/stream64.h"

namespace quarvel {

// The largest media accepted from a library (64 PiB): a header claiming more is damaged or
// hostile, and byte and sector arithmetic on anything below it cannot overflow.
inline constexpr int64_t kMaxLibyalMediaBytes = int64_t{1} << 56;
// Parent (differencing / backing) images followed at most; a longer chain is refused.
inline constexpr int kMaxParentImages = 16;

class TLibyalStream : public TStream64 {
 public:
  ~TLibyalStream() override;

  // Media bytes from the position, clipped to the media's end. A failure of the library raises
  // EInOutError (EIO) with its message; a range it reports as damaged is not returned.
  int32_t Read(void* Buffer, int32_t Count) override;
  // Nothing is ever written: these images are only read.
  int32_t Write(const void* Buffer, int32_t Count) override;
  void SetSize64(int64_t NewSize) override;

  // The files the image is read from: the named file first, then further segment, extent and
  // parent files; sizes are the files' own.
  std::string GetSegmentName(int32_t Index) override;
  int64_t GetSegmentSize(int32_t Index) override;
  int32_t Segment_Count() override;
  std::string Info() override;

  // Reads the first sector once: an image whose headers parse but whose data the library
  // cannot reach (a truncated file) raises the open error here, with the library's words,
  // instead of failing on every read. A sector the format itself marks as damaged is left to
  // the reads.
  void Check_First_Sector();

  // What the format calls itself: "E01", "VMDK", "VHD", "VHDX", "QCOW".
  virtual std::string Format_Name() const = 0;
  // Label/value rows of what the format records (format, size, version, parent, case data).
  virtual void Add_Detail_Rows(TDetailTable& A) const = 0;

 protected:
  explicit TLibyalStream(std::string AFileName);

  // Reads Count bytes (Count > 0, the range inside the media) at Offset; the bytes read.
  virtual int64_t Read_At(uint8_t* Buffer, int64_t Count, int64_t Offset) = 0;

  // Takes the media size a library reported; beyond reason raises the open error.
  void Set_Media_Size(uint64_t Bytes);
  // Adds a file the image is read from (see GetSegmentName).
  void Add_File(const std::string& Name);

  // Opens the image and the chain of parent images its headers name, child first: Open(Name)
  // opens one image and keeps its handle where the stream frees it, Parent() gives the parent
  // name stored in the image opened last ("" when it has none), Link() makes the image opened
  // last the parent of the one before. A parent that cannot be found, a chain that loops or
  // is too long raise the open error.
  template <typename OpenFn, typename ParentFn, typename LinkFn>
  void Open_Chain(OpenFn Open, ParentFn Parent, LinkFn Link);

  // The rows every virtual-machine disk shows: its size and the file of its first parent.
  void Add_Virtual_Size_Row(TDetailTable& A) const;
  void Add_Parent_Row(TDetailTable& A) const;

  // "Cannot open file NAME. Detail." as an EFOpenError: how every open failure is reported.
  [[noreturn]] void Raise_Open_Error(const std::string& Detail) const;
  // A failed read at Offset: EInOutError (EIO) naming the image and the library's text.
  [[noreturn]] void Raise_Read_Error(int64_t Offset, int64_t Count,
                                     const std::string& Detail) const;

  std::string fFileName;
  // The file of the first parent image, "" for none.
  std::string fParent;

 private:
  std::vector<std::string> fFiles;
  std::vector<int64_t> fFileSizes;
};

// The library's error chain as one line ("; " between its messages, innermost first), after
// which the error is freed. Print is the library's backtrace printer, Free its free function.
template <typename Error>
std::string Take_Library_Error(Error*& E, int (*Print)(Error*, char*, size_t),
                               void (*Free)(Error**));

// A text the library hands out in two calls (its size, then its bytes), up to its first zero
// byte; "" when it is absent, fails or is longer than kMaxLibraryText bytes. A failure's error
// is freed. Shown texts go through Printable_Library_Text.
inline constexpr size_t kMaxLibraryText = 64 * 1024;
template <typename Object, typename Error>
std::string Library_Text(Object* O, int (*Size)(Object*, size_t*, Error**),
                         int (*Get)(Object*, uint8_t*, size_t, Error**), void (*Free)(Error**));

// Whether Name is an existing regular file (no device, FIFO or folder: opening one of those
// could block or read what is no image).
bool Is_Regular_File(const std::string& Name);

// The file a stored reference (a parent, backing or extent name, possibly written on another
// system with "\" separators) means for the image Image: the name as stored, relative to the
// image's folder unless absolute, then its last component in the image's folder. The first
// that is a regular file, or "" when none is.
std::string Resolve_Related_File(const std::string& Image, const std::string& Stored);

// Follows a chain of parent images, refusing one that is too long or comes back to an image
// already in it.
class TParentChain {
 public:
  explicit TParentChain(const std::string& Top);
  // Enters Parent (an existing file); raises an EFOpenError naming Top otherwise.
  void Enter(const std::string& Parent);

 private:
  std::string fTop;
  std::vector<std::pair<uint64_t, uint64_t>> fSeen;  // device and inode of each image
};

// Library text, printable and free of info markup, at most MaxLength characters: header
// values come from the image and are shown as they are.
std::string Printable_Library_Text(const char* Text, size_t MaxLength);

template <typename OpenFn, typename ParentFn, typename LinkFn>
void TLibyalStream::Open_Chain(OpenFn Open, ParentFn Parent, LinkFn Link) {
  TParentChain chain(fFileName);
  Open(fFileName);
  for (std::string child = fFileName;;) {
    const std::string stored = Parent();
    if (stored.empty()) return;
    const std::string parent = Resolve_Related_File(child, stored);
    if (parent.empty())
      Raise_Open_Error("It is a differencing image whose parent image '" + stored +
                       "' was not found");
    chain.Enter(parent);
    Open(parent);
    Link();
    Add_File(parent);
    if (fParent.empty()) fParent = parent;
    child = parent;
  }
}

template <typename Object, typename Error>
std::string Library_Text(Object* O, int (*Size)(Object*, size_t*, Error**),
                         int (*Get)(Object*, uint8_t*, size_t, Error**), void (*Free)(Error**)) {
  Error* error = nullptr;
  size_t size = 0;
  std::string text;
  if (Size(O, &size, &error) == 1 && size > 0 && size <= kMaxLibraryText) {
    std::vector<uint8_t> bytes(size + 1, 0);
    if (Get(O, bytes.data(), size, &error) == 1) text = reinterpret_cast<const char*>(bytes.data());
  }
  if (error) Free(&error);
  return text;
}

template <typename Error>
std::string Take_Library_Error(Error*& E, int (*Print)(Error*, char*, size_t),
                               void (*Free)(Error**)) {
  if (E == nullptr) return "no details";
  char text[2048] = {};
  Print(E, text, sizeof text);
  Free(&E);
  E = nullptr;
  std::string line;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '\n') {
      if (!line.empty() && line.back() == '.') line.pop_back();
      if (!line.empty() && p[1] != '\0') line += "; ";
    } else {
      line += *p;
    }
  }
  while (!line.empty() && (line.back() == '.' || line.back() == ' ' || line.back() == ';'))
    line.pop_back();
  return line.empty() ? "no details" : line;
}

}  // namespace quarvel
