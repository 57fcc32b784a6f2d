// Virtual image documents from the fuzzer over three small in-memory member drives: opening
// either builds a schedule or refuses the document with an error, and reads of the first, some
// middle and the last sectors stay within every member and within the caller's buffer.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "drive/memory_drive.h"
#include "foundation/user_interaction.h"
#include "image/scheduled_drive.h"

namespace {

using namespace quarvel;

// Members that abort on any read outside themselves.
class TFuzzMember : public TMemoryDrive {
 public:
  TFuzzMember(const std::string& name, int64_t sectors, uint8_t seed)
      : TMemoryDrive(std::vector<uint8_t>(static_cast<size_t>(sectors) * 512, seed), name, 2) {}
  bool _Read(int64_t LBA, int32_t Count, uint8_t* Buf, uint16_t& ErrCode) override {
    if (LBA < 0 || Count < 0 || LBA + Count > Total_Sectors()) std::abort();
    return TMemoryDrive::_Read(LBA, Count, Buf, ErrCode);
  }
};

// Answers every question at once, without printing: the error dialog Ignore, message boxes OK.
class TQuietInteraction : public THeadlessInteraction {
 public:
  int Message_Box(const TMessageRequest& request) override { return Default_Answer(request); }
  int Error_Dialog(const TErrorDialogRequest&) override { return 5; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TQuietInteraction interaction;
  Set_User_Interaction(&interaction);
  static std::map<std::string, std::unique_ptr<TFuzzMember>> members = [] {
    std::map<std::string, std::unique_ptr<TFuzzMember>> m;
    m["A"] = std::make_unique<TFuzzMember>("A", 64, 0x11);
    m["B"] = std::make_unique<TFuzzMember>("B", 48, 0x22);
    m["C"] = std::make_unique<TFuzzMember>("C", 3, 0x33);
    return m;
  }();
  const TMemberResolver resolver = [](const std::string& name) -> TLowLevelDrive* {
    const auto it = members.find(name);
    return it == members.end() ? nullptr : it->second.get();
  };
  const std::string doc(reinterpret_cast<const char*>(data), size);
  try {
    auto vim = TScheduledDrive::Create_From_String("fuzz.vim", doc, {}, resolver);
    const int64_t total = vim->Total_Sectors();
    if (total <= 0) return 0;
    constexpr int32_t kCount = 70;
    std::vector<uint8_t> buf(static_cast<size_t>(kCount) * 512);
    for (const int64_t at : {int64_t(0), total / 2, total - 1, total - kCount}) {
      if (at < 0) continue;
      const int32_t n = static_cast<int32_t>(std::min<int64_t>(kCount, total - at));
      uint16_t code = 0;
      vim->_Read(at, n, buf.data(), code);
    }
  } catch (const std::exception&) {
    // A refused document or read is a clear error, which is what is wanted.
  }
  return 0;
}
