// The one way the program opens a file it writes: data files now, pictures, series and images
// later. It writes only to regular files or new names: never onto a device, a FIFO, a socket or
// a directory, and never onto a file of the drive being shown, whatever name or link leads there.
//
// The checks are made on the object itself, not on its name: an existing name is looked at
// first (a device, FIFO or socket is refused without being opened, since opening some devices
// already acts: a tape rewinds, a watchdog arms), then the name is opened without truncation,
// non-blocking and without becoming a controlling terminal, the opened object is checked again
// by its descriptor, and only then emptied. A link is followed to what it names, and the checks
// apply to that; a link to nothing is refused rather than creating a file wherever it points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quarvel {

// A file by what it is rather than by its name: two names are the same file when they share
// the device and inode number.
struct TFileId {
  uint64_t Device = 0;
  uint64_t Inode = 0;
  bool operator==(const TFileId&) const = default;
};

// The files no writer may write to: every file and device the drive being shown reads.
class TProtectedFiles {
 public:
  TProtectedFiles() = default;
  // The files the paths name now; a path that names nothing is left out (a file made under
  // that name later is not the one the drive reads).
  explicit TProtectedFiles(const std::vector<std::string>& Paths);

  void Add(const TFileId& Id) { fIds.push_back(Id); }
  bool Contains(const TFileId& Id) const;
  bool Empty() const { return fIds.empty(); }

 private:
  std::vector<TFileId> fIds;
};

// Whether FileName may be written as an output file: true for a name that does not exist yet
// and for an existing regular file outside Protected; otherwise EFCreateError "Cannot create
// file "<full path>". <reason>" (not a regular file; a file of the drive being shown; a link
// to nothing). A writer that writes to a temporary name and renames it over FileName checks
// the final name with this before the rename.
void Check_Output_Name(const std::string& FileName, const TProtectedFiles& Protected);

class TOutputFile {
 public:
  // Opens FileName for writing, empty: an existing regular file is emptied, a new one created
  // (permissions 0666 less the umask). EFCreateError "Cannot create file "<full path>".
  // <reason>" when the name is refused (see Check_Output_Name) or cannot be opened.
  TOutputFile(const std::string& FileName, const TProtectedFiles& Protected);
  // Closes without reporting; call Close to learn whether everything reached the file.
  ~TOutputFile();
  TOutputFile(const TOutputFile&) = delete;
  TOutputFile& operator=(const TOutputFile&) = delete;

  // The open descriptor (for writers that hand it to a library), -1 once closed.
  int Handle() const { return fHandle; }
  // All Count bytes, or EWriteError "Stream write error".
  void Write(const void* Data, size_t Count);
  // Closes the file; EWriteError "Stream write error" when the system reports a failure.
  void Close();

 private:
  int fHandle = -1;
};

}  // namespace quarvel
