#include "foundation/file_identity.h"

#include <sys/stat.h>

#include <filesystem>

namespace quarvel {

namespace {

std::string Canonical(const std::string& Path) {
  std::error_code ec;
  const auto canonical = std::filesystem::weakly_canonical(Path, ec);
  return ec ? std::filesystem::path(Path).lexically_normal().string() : canonical.string();
}

}  // namespace

bool Names_Existing_File(const std::string& Path) {
  struct stat st {};
  return !Path.empty() && stat(Path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool Same_File(const std::string& A, const std::string& B) {
  if (A == B) return true;
  struct stat a {};
  struct stat b {};
  const bool a_exists = stat(A.c_str(), &a) == 0;
  const bool b_exists = stat(B.c_str(), &b) == 0;
  if (a_exists && b_exists) return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
  // A file that is gone (or not made yet) is still known by where its name leads.
  if (a_exists != b_exists) return false;
  return Canonical(A) == Canonical(B);
}

}  // namespace quarvel
