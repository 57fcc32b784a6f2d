// Any bytes as the options file: parsing never fails, and what it keeps has the form lookups
// rely on (lower-case keys of a section and a non-empty name, values without outer blanks).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "foundation/options_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const auto& [key, value] : quarvel::TOptionsStore::Parse(text)) {
    const size_t newline = key.find('\n');
    if (newline == std::string::npos || newline + 1 == key.size()) std::abort();
    if (key.find_first_of("\r", 0) != std::string::npos) std::abort();
    for (char c : key)
      if (c >= 'A' && c <= 'Z') std::abort();
    if (!value.empty() && (value.front() == ' ' || value.back() == ' ' || value.front() == '\t' ||
                           value.back() == '\t'))
      std::abort();
  }
  return 0;
}
