/*
 * Makes Path absolute and lexically normal; when absolute reports an error, Path comes back
 * unchanged.
 */
#include "foundation/full_path.h"

#include <filesystem>

namespace quarvel {

std::string Full_Path(const std::string& Path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(Path, error);
  return error ? Path : absolute.lexically_normal().string();
}

}  // namespace quarvel
