// The per-user store of named string values (recent images, explorer paths, FFT settings).
// The desktop program installs one over QSettings; core code and tests default to memory.
#pragma once

#include <map>
#include <string>
#include <utility>

namespace quarvel {

class TSettingsStore {
 public:
  virtual ~TSettingsStore();
  // The value, or "" when the key or name is missing or cannot be read.
  virtual std::string Read_String(const std::string& key, const std::string& name) = 0;
  // Creates the key when needed; false on any failure.
  virtual bool Write_String(const std::string& key, const std::string& name,
                            const std::string& value) = 0;
};

class TMemorySettingsStore : public TSettingsStore {
 public:
  std::string Read_String(const std::string& key, const std::string& name) override;
  bool Write_String(const std::string& key, const std::string& name,
                    const std::string& value) override;

 private:
  std::map<std::pair<std::string, std::string>, std::string> fValues;
};

// The installed store (never null); nullptr restores the in-memory default.
TSettingsStore& Settings_Store();
void Set_Settings_Store(TSettingsStore* store);

}  // namespace quarvel
