// String values of the options store, addressed as the Windows program addressed its registry
// ("\SOFTWARE\Velden Software\Quarvel", "RecentImages"). The values live in the installed settings
// store; the root key only names where the Windows program kept them and is not used here.
#pragma once

#include <string>

namespace quarvel {

enum class TRegistryRoot { LocalMachine, CurrentUser };

// The value, or "" on any failure. Never throws.
std::string Reg_Read_String(TRegistryRoot Root, const std::string& Key, const std::string& Name);
// Writes the value, creating the key; false on any failure. Never throws.
bool Reg_Write_String(TRegistryRoot Root, const std::string& Key, const std::string& Name,
                      const std::string& Value);

}  // namespace quarvel
