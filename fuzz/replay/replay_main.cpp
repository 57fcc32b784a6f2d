// Feeds files to a fuzz target's entry function without libFuzzer, under the normal sanitizer
// build: every file under the folders given (in name order) is one input. A folder given after
// --optional may be missing (a target with no findings yet has no regression folder); any other
// missing folder, or one that holds no input, is an error, so a corpus that failed to build
// cannot pass as replayed.
//   usage: replay_<target> [--optional] DIR...
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  bool optional = false;
  int replayed = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--optional") {
      optional = true;
      continue;
    }
    std::error_code error;
    if (!fs::is_directory(arg, error)) {
      if (optional) continue;
      std::fprintf(stderr, "replay: %s is not a folder\n", arg.c_str());
      return 1;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(arg))
      if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    if (files.empty() && !optional) {
      std::fprintf(stderr, "replay: %s holds no input\n", arg.c_str());
      return 1;
    }
    for (const fs::path& file : files) {
      const std::vector<uint8_t> data = Contents(file);
      // A heap block of exactly the input's size, as libFuzzer gives it, so a read past its
      // end hits a redzone; an empty input still gets a valid pointer.
      const auto exact = std::make_unique<uint8_t[]>(std::max<size_t>(data.size(), 1));
      std::copy(data.begin(), data.end(), exact.get());
      std::printf("replay: %s (%zu bytes)\n", file.c_str(), data.size());
      std::fflush(stdout);
      LLVMFuzzerTestOneInput(exact.get(), data.size());
      ++replayed;
    }
  }
  std::printf("replay: %d inputs, all clean\n", replayed);
  return 0;
}
