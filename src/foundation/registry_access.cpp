/*
 * Forwards registry-style reads and writes to whichever settings store is installed, ignoring the
 * root, and turns any exception from the store into an empty string or false.
 */
#include "foundation/registry_access.h"

#include "foundation/settings_store.h"

namespace quarvel {

std::string Reg_Read_String(TRegistryRoot, const std::string& Key, const std::string& Name) {
  try {
    return Settings_Store().Read_String(Key, Name);
  } catch (...) {
    return {};
  }
}

bool Reg_Write_String(TRegistryRoot, const std::string& Key, const std::string& Name,
                      const std::string& Value) {
  try {
    return Settings_Store().Write_String(Key, Name, Value);
  } catch (...) {
    return false;
  }
}

}  // namespace quarvel
