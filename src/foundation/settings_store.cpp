/*
 * Holds the installed settings store as an unowned pointer and falls back to one in-memory store,
 * whose values sit in a map keyed by the key and name pair.
 */
#include "foundation/settings_store.h"

namespace quarvel {

namespace {
TSettingsStore* installed = nullptr;
}

TSettingsStore::~TSettingsStore() = default;

std::string TMemorySettingsStore::Read_String(const std::string& key, const std::string& name) {
  const auto it = fValues.find({key, name});
  return it == fValues.end() ? std::string() : it->second;
}

bool TMemorySettingsStore::Write_String(const std::string& key, const std::string& name,
                                        const std::string& value) {
  // Always succeeds and replaces any earlier value.
  fValues[{key, name}] = value;
  return true;
}

TSettingsStore& Settings_Store() {
  static TMemorySettingsStore memory;
  return installed ? *installed : memory;
}

void Set_Settings_Store(TSettingsStore* store) {
  installed = store;
}

}  // namespace quarvel
