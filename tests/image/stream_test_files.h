// Files for stream tests: a fresh folder per test, byte patterns that show where every byte
// came from, and a record of what a folder held so a test can prove nothing was touched.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace quarvel::testing {

class TTempFolder {
 public:
  TTempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quarvel_stream_XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    fPath = pattern;
  }
  ~TTempFolder() {
    std::error_code ignored;
    std::filesystem::permissions(fPath, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(fPath, ignored);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::string& Path() const { return fPath; }
  std::string operator/(const std::string& name) const { return fPath + "/" + name; }

 private:
  std::string fPath;
};

// Bytes that differ from position to position and from seed to seed, never all zero.
inline std::vector<uint8_t> Pattern(size_t count, uint32_t seed) {
  std::vector<uint8_t> bytes(count);
  uint32_t s = seed * 2654435761u + 1;
  for (auto& b : bytes) {
    s = s * 134775813u + 1u;
    b = static_cast<uint8_t>((s >> 24) | 1);
  }
  return bytes;
}

inline void Write_File(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> Read_File(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file of a folder (recursively) with its bytes and modification time.
struct TFileState {
  std::vector<uint8_t> Bytes;
  int64_t MTimeSec = 0;
  int64_t MTimeNSec = 0;
  bool operator==(const TFileState&) const = default;
};

inline std::map<std::string, TFileState> Folder_State(const std::string& folder) {
  std::map<std::string, TFileState> state;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    struct stat st;
    if (stat(entry.path().c_str(), &st) != 0) continue;
    TFileState file;
    if (S_ISREG(st.st_mode)) file.Bytes = Read_File(entry.path());
    file.MTimeSec = st.st_mtim.tv_sec;
    file.MTimeNSec = st.st_mtim.tv_nsec;
    state[entry.path()] = std::move(file);
  }
  return state;
}

// Dates every file of a folder back to a fixed moment, so any write shows in its time even on
// a file system with coarse timestamps.
inline void Age_Files(const std::string& folder) {
  const struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    utimensat(AT_FDCWD, entry.path().c_str(), times, 0);
}

}  // namespace quarvel::testing
