// Any pair of files opened as an LZ4 segment (IMZ) image, the input cut in two where its first
// two bytes say, ends in an image or a clear error, and every read in data or a clear error: no
// crash, no read outside a buffer, and never a segment buffer larger than 255 bytes per byte of
// file.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/user_interaction.h"
#include "image/lz4_stream.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    std::string pattern = (std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp") +
                          std::string("/fuzz_imz_XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return folder;
}

void Put(const std::string& name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(name.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

// Nobody is there to locate a missing segment: the chain ends, without a word.
class TQuietInteraction : public quarvel::THeadlessInteraction {
 public:
  bool File_Dialog(const quarvel::TFileDialogRequest&, std::string&) override { return false; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quarvel;
  static TQuietInteraction quiet;
  Set_User_Interaction(&quiet);
  if (size < 3) return 0;
  // Bytes 0 and 1 are the first file's length; both files get the magic unless byte 2 is 0xFF.
  const size_t cut = std::min<size_t>(size, 3 + (data[0] | static_cast<size_t>(data[1]) << 8));
  std::vector<uint8_t> first(data + 3, data + cut);
  std::vector<uint8_t> second(data + cut, data + size);
  if (data[2] != 0xFF) {
    for (auto* f : {&first, &second})
      if (f->size() >= 4) std::memcpy(f->data(), "IMZ ", 4);
  }
  const std::string name = Folder() + "/image.imz";
  const std::string next = Folder() + "/image.001";
  Put(name, first.data(), first.size());
  Put(next, second.data(), second.size());
  try {
    TLZ4Stream s(name, fmOpenRead, 0, 0);
    if (s.Segment_Size() > 255 * static_cast<int64_t>(size)) std::abort();
    uint8_t buf[512];
    for (const int64_t at :
         {int64_t{0}, s.Segment_Size() - 1, s.Segment_Size() + 5, s.Size64() - 1}) {
      try {
        s.Seek64(std::max<int64_t>(at, 0), 0);
        s.Read(buf, sizeof buf);
      } catch (const Exception&) {
      }
    }
  } catch (const Exception&) {
  }
  return 0;
}
