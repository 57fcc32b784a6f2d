#include "image/segment_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "foundation/big_int.h"
#include "foundation/exceptions.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/output_file.h"
#include "foundation/user_interaction.h"
#include "image/stream64.h"

namespace quarvel {

namespace {

constexpr const char* kBase36 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

size_t Name_Start(const std::string& FileName) {
  const size_t slash = FileName.rfind('/');
  return slash == std::string::npos ? 0 : slash + 1;
}

size_t Ext_Start(const std::string& FileName) {
  const size_t dot = FileName.rfind('.');
  if (dot == std::string::npos || dot < Name_Start(FileName)) return std::string::npos;
  return dot;
}

// The folder a file lives in, as a path the system accepts ("." for a bare name).
std::string Folder_Of(const std::string& FileName) {
  std::string folder = Extract_File_Path(FileName);
  if (folder.empty()) return ".";
  if (folder.size() > 1) folder.pop_back();
  return folder;
}

// Linux has no drive letters; what the user recognises as "the drive" is the mount point of
// the file system the folder is on: the highest ancestor still on the same device.
std::string Mount_Point(const std::string& folder) {
  char* real = realpath(folder.c_str(), nullptr);
  if (real == nullptr) return folder;
  std::string path = real;
  free(real);
  struct stat own;
  if (stat(path.c_str(), &own) != 0) return path;
  while (path != "/") {
    const size_t slash = path.rfind('/');
    const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    struct stat up;
    if (stat(parent.c_str(), &up) != 0 || up.st_dev != own.st_dev) break;
    path = parent;
  }
  return path;
}

bool Folder_Exists(const std::string& Path) {
  if (Path.empty()) return true;  // a bare file name lives in the current folder
  struct stat st;
  return stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t Saturating_Product(uint64_t a, uint64_t b) {
  uint64_t product;
  if (__builtin_mul_overflow(a, b, &product) ||
      product > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    return std::numeric_limits<int64_t>::max();
  return static_cast<int64_t>(product);
}

std::string Fragment_Filter(const std::string& FileName) {
  const std::string base = Change_File_Ext(Extract_File_Name(FileName), "");
  return Format("%s fragments (%s.*)|%s.*|All files (*.*)|*.*", {base, base, base});
}

bool Ask_Segment(std::string& FileName, bool save) {
  TFileDialogRequest request;
  request.Save = save;
  request.Title = save ? std::string("Save multiple image file segment as...")
                       : Format("Select multiple image file segment '%s'", {FileName});
  request.Folder = Extract_File_Path(FileName);
  request.FileName = Extract_File_Name(FileName);
  if (save) {
    const std::string ext = Extract_File_Ext(FileName);
    request.DefaultExt = ext.empty() ? ext : ext.substr(1);
  }
  request.Filter = Fragment_Filter(FileName);
  request.MustExist = !save;
  std::string chosen;
  if (!User_Interaction().File_Dialog(request, chosen)) return false;
  FileName = chosen;
  return true;
}

}  // namespace

std::string Extract_File_Path(const std::string& FileName) {
  return FileName.substr(0, Name_Start(FileName));
}

std::string Extract_File_Name(const std::string& FileName) {
  return FileName.substr(Name_Start(FileName));
}

std::string Extract_File_Ext(const std::string& FileName) {
  const size_t dot = Ext_Start(FileName);
  return dot == std::string::npos ? std::string() : FileName.substr(dot);
}

std::string Change_File_Ext(const std::string& FileName, const std::string& Ext) {
  const size_t dot = Ext_Start(FileName);
  return (dot == std::string::npos ? FileName : FileName.substr(0, dot)) + Ext;
}

bool File_Exists(const std::string& FileName) {
  struct stat st;
  return stat(FileName.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string Segment_File_Name(const std::string& PrevName, int64_t n) {
  Assert(n >= 1, "Segment_File_Name: fragment number below 1", "segment_files", __LINE__);
  std::string ext;
  if (n <= 999) {
    ext = Format("%3.3d", {n});
  } else {
    const TBigInt value = TBigInt::From_Numeral("A00", kBase36) + TBigInt(n - 1000);
    ext = value.To_Numeral(kBase36);
  }
  return Change_File_Ext(PrevName, "." + ext);
}

bool Ensure_Directory(const std::string& Path) {
  while (!Folder_Exists(Path)) {
    const int answer = Show_Message(Format("Path '%s' does not exist. Create?", {Path}),
                                    TMsgDlgType::mtWarning, mbYes | mbCancel | mbIgnore);
    if (answer == mrIgnore) return true;
    if (answer != mrYes) return false;
    // A failure shows as the folder still missing, and the user is asked again.
    std::error_code ignored;
    std::filesystem::create_directories(Path, ignored);
  }
  return true;
}

bool Check_Free_Space(std::string& FileName, int64_t Needed) {
  for (;;) {
    const std::string folder = Folder_Of(FileName);
    struct statvfs fs;
    if (statvfs(folder.c_str(), &fs) != 0) return true;
    int64_t free_bytes = Saturating_Product(fs.f_bavail, fs.f_frsize);
    struct stat st;
    if (stat(FileName.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        __builtin_add_overflow(free_bytes, static_cast<int64_t>(st.st_size), &free_bytes))
      free_bytes = std::numeric_limits<int64_t>::max();
    if (free_bytes >= Needed) return true;
    const int answer = Show_Message(
        Format("File '%s' is too large for drive %s. \rDo you want to select another path?",
               {FileName, Mount_Point(folder)}),
        TMsgDlgType::mtWarning, mbYes | mbCancel | mbIgnore);
    if (answer == mrIgnore) return true;
    if (answer != mrYes) return false;
    Ask_Save_Segment_Name(FileName);
  }
}

bool Ask_Save_Segment_Name(std::string& FileName) {
  return Ask_Segment(FileName, true);
}

bool Ask_Select_Segment(std::string& FileName) {
  return Ask_Segment(FileName, false);
}

// Opens an existing file as Mode's access part says and never creates one. Only regular files
// are images: a folder would fail on every read, and a pipe could block the open forever,
// which O_NONBLOCK prevents until the type is known.
int Open_Segment_File(const std::string& name, uint16_t mode, int& error) {
  int flags;
  switch (Mode_Access(mode)) {
    case fmOpenRead:
      flags = O_RDONLY;
      break;
    case fmOpenWrite:
      flags = O_WRONLY;
      break;
    case fmOpenReadWrite:
      flags = O_RDWR;
      break;
    default:
      error = EINVAL;
      return -1;
  }
  const int h = open(name.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (h < 0) {
    error = errno;
    return -1;
  }
  struct stat st;
  if (fstat(h, &st) != 0) {
    error = errno;
    close(h);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? EISDIR : ENOTSUP;
    close(h);
    return -1;
  }
  fcntl(h, F_SETFL, fcntl(h, F_GETFL) & ~O_NONBLOCK);
  return h;
}

// Makes a new, empty file (an existing regular one of that name is emptied); true on success.
// Through the output guard, so a device or FIFO found under a segment's name is never opened
// for writing or truncated.
bool Create_Segment_File(const std::string& name) {
  try {
    TOutputFile file(name, TProtectedFiles());
    file.Close();
    return true;
  } catch (const EFCreateError&) {
    return false;
  } catch (const EWriteError&) {
    return false;
  }
}

int64_t Handle_File_Size(int h) {
  struct stat st;
  if (h < 0 || fstat(h, &st) != 0) return 0;
  return static_cast<int64_t>(st.st_size);
}

}  // namespace quarvel
