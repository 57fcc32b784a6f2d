// The per-user settings store over QSettings.
#pragma once

#include <QString>
#include <memory>

#include "foundation/settings_store.h"

class QSettings;

namespace quarvel {

class TQtSettingsStore : public TSettingsStore {
 public:
  // The user's native store of "Velden Software" / "Quarvel".
  TQtSettingsStore();
  // An INI file at ini_path (tests and portable setups).
  explicit TQtSettingsStore(const QString& ini_path);
  ~TQtSettingsStore() override;

  // The key is a group path ("Software\\...\\Recent" or "a/b"), the name a value in it.
  std::string Read_String(const std::string& key, const std::string& name) override;
  bool Write_String(const std::string& key, const std::string& name,
                    const std::string& value) override;

 private:
  std::unique_ptr<QSettings> fSettings;
};

}  // namespace quarvel
