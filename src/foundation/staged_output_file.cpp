#include "foundation/staged_output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "foundation/error_codes.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/full_path.h"
#include "foundation/lcg_random.h"

namespace quarvel {

namespace {

constexpr int kNameTries = 100;

// Where the file must end up: a link to a regular file is replaced by what it names (writing
// through the link is what the user asked for); anything else is the name itself.
std::string Rename_Target(const std::string& FileName) {
  struct stat link {};
  if (lstat(FileName.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return FileName;
  char resolved[PATH_MAX];
  if (realpath(FileName.c_str(), resolved) == nullptr) return FileName;
  return resolved;
}

}  // namespace

TStagedOutputFile::TStagedOutputFile(const std::string& FileName, const TProtectedFiles& Protected)
    : fName(FileName), fTarget(Rename_Target(FileName)), fProtected(Protected) {
  Check_Output_Name(FileName, Protected);
  const std::filesystem::path target(fTarget);
  const std::string folder =
      target.has_parent_path() ? target.parent_path().string() + "/" : std::string();
  TLcgRandom names(TLcgRandom::Start_Up_Seed());
  int error = EEXIST;
  for (int attempt = 0; attempt < kNameTries && error == EEXIST; ++attempt) {
    // Hidden and marked as unfinished, so a file browser open on the folder says what it is.
    fTemp =
        folder + "." + target.filename().string() + Format(".part%6.6d", {names.Below(1000000)});
    // O_EXCL: a new file of our own, never an existing one (or one a link points to). The
    // umask applies to 0666 as for any new file.
    fHandle = open(fTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    error = fHandle < 0 ? errno : 0;
  }
  if (fHandle < 0) {
    fTemp.clear();
    throw EFCreateError(Format("Cannot create file \"%s\". %s",
                               {Full_Path(FileName), System_Error_Message(error)}));
  }
  // A file that is replaced keeps its permissions: a private file stays private.
  struct stat existing {};
  if (stat(fTarget.c_str(), &existing) == 0) fchmod(fHandle, existing.st_mode & 07777);
}

TStagedOutputFile::~TStagedOutputFile() {
  Discard();
}

void TStagedOutputFile::Discard() {
  if (fHandle >= 0) close(fHandle);
  fHandle = -1;
  if (!fTemp.empty()) unlink(fTemp.c_str());
  fTemp.clear();
}

void TStagedOutputFile::Fail_Write(int Error) {
  Discard();
  throw EWriteError(
      Format("Cannot write file \"%s\". %s", {Full_Path(fName), System_Error_Message(Error)}));
}

void TStagedOutputFile::Write(const void* Data, size_t Count) {
  if (fHandle < 0) Fail_Write(EBADF);
  const auto* bytes = static_cast<const uint8_t*>(Data);
  while (Count > 0) {
    const ssize_t n = write(fHandle, bytes, Count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail_Write(errno);
    if (n == 0) Fail_Write(ENOSPC);
    bytes += n;
    Count -= static_cast<size_t>(n);
  }
}

void TStagedOutputFile::Commit() {
  if (fHandle < 0) Fail_Write(EBADF);
  // A disk that fills up may tell only now, when the bytes are really written.
  if (fsync(fHandle) != 0 && errno != EINVAL) Fail_Write(errno);
  const int handle = fHandle;
  fHandle = -1;
  if (close(handle) != 0) Fail_Write(errno);
  // Something may have been put under the name since it was checked.
  try {
    Check_Output_Name(fTarget, fProtected);
  } catch (...) {
    Discard();
    throw;
  }
  if (rename(fTemp.c_str(), fTarget.c_str()) != 0) Fail_Write(errno);
  fTemp.clear();
}

}  // namespace quarvel
