#include "foundation/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "foundation/error_codes.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/full_path.h"

namespace quarvel {

namespace {

TFileId Id_Of(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

// What a file that is not a regular one is, for the message.
const char* Kind_Of(mode_t Mode) {
  if (S_ISBLK(Mode)) return "a block device";
  if (S_ISCHR(Mode)) return "a character device";
  if (S_ISFIFO(Mode)) return "a FIFO";
  if (S_ISSOCK(Mode)) return "a socket";
  if (S_ISDIR(Mode)) return "a folder";
  return "not a regular file";
}

[[noreturn]] void Refuse(const std::string& FileName, const std::string& Reason) {
  throw EFCreateError(Format("Cannot create file \"%s\". %s", {Full_Path(FileName), Reason}));
}

// Refuses an object the program must not write to; St describes it (found by name or by an
// open descriptor alike).
void Check_Object(const std::string& FileName, const struct stat& St,
                  const TProtectedFiles& Protected) {
  if (Protected.Contains(Id_Of(St)))
    Refuse(FileName, "It is a file of the drive being shown, which is never written to.");
  if (!S_ISREG(St.st_mode))
    Refuse(FileName,
           std::string("It is ") + Kind_Of(St.st_mode) + "; only regular files are written.");
}

// Checks an existing name before it is opened; false when nothing exists under it.
bool Check_Existing_Name(const std::string& FileName, const TProtectedFiles& Protected) {
  struct stat st {};
  if (stat(FileName.c_str(), &st) == 0) {
    Check_Object(FileName, st, Protected);
    return true;
  }
  const int error = errno;
  struct stat link {};
  if (error == ENOENT && lstat(FileName.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
    Refuse(FileName, "It is a link to a file that does not exist.");
  // Anything else (a missing folder, no permission) is for the open to report.
  return false;
}

}  // namespace

TProtectedFiles::TProtectedFiles(const std::vector<std::string>& Paths) {
  for (const std::string& path : Paths) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) fIds.push_back(Id_Of(st));
  }
}

bool TProtectedFiles::Contains(const TFileId& Id) const {
  return std::find(fIds.begin(), fIds.end(), Id) != fIds.end();
}

void Check_Output_Name(const std::string& FileName, const TProtectedFiles& Protected) {
  Check_Existing_Name(FileName, Protected);
}

TOutputFile::TOutputFile(const std::string& FileName, const TProtectedFiles& Protected) {
  Check_Existing_Name(FileName, Protected);
  // No O_TRUNC: nothing is emptied before the opened object has been checked. Non-blocking,
  // so a FIFO put there in the meantime cannot hang the open.
  fHandle = open(FileName.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fHandle < 0) Refuse(FileName, System_Error_Message(errno));
  struct stat st {};
  try {
    if (fstat(fHandle, &st) != 0) Refuse(FileName, System_Error_Message(errno));
    Check_Object(FileName, st, Protected);
    if (ftruncate(fHandle, 0) != 0) Refuse(FileName, System_Error_Message(errno));
  } catch (...) {
    close(fHandle);
    fHandle = -1;
    throw;
  }
  fcntl(fHandle, F_SETFL, fcntl(fHandle, F_GETFL) & ~O_NONBLOCK);
}

TOutputFile::~TOutputFile() {
  if (fHandle >= 0) close(fHandle);
}

void TOutputFile::Write(const void* Data, size_t Count) {
  if (fHandle < 0) throw EWriteError("Stream write error");
  const auto* bytes = static_cast<const uint8_t*>(Data);
  while (Count > 0) {
    const ssize_t n = write(fHandle, bytes, Count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EWriteError("Stream write error");
    bytes += n;
    Count -= static_cast<size_t>(n);
  }
}

void TOutputFile::Close() {
  const int h = fHandle;
  fHandle = -1;
  if (h < 0 || close(h) != 0) throw EWriteError("Stream write error");
}

}  // namespace quarvel
