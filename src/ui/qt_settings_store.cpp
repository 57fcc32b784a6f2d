/*
 * Reads and writes string values in a QSettings store, either the user's native one or an INI
 * file. A group path that uses backslashes or slashes is joined with a value name into one
 * QSettings key. Each write is flushed at once, so its result reports whether the store took it.
 */
#include "ui/qt_settings_store.h"

#include <QSettings>

namespace quarvel {

namespace {

// QSettings takes '/' as the group separator; keys written the Windows way use '\'.
QString Setting_Path(const std::string& key, const std::string& name) {
  // Example: key "Software\\A\\Recent\\" with name "File1" gives "Software/A/Recent/File1", and an
  // empty key gives just "File1".
  QString path = QString::fromStdString(key);
  path.replace(QChar('\\'), QChar('/'));
  while (path.endsWith(QChar('/'))) path.chop(1);
  const QString value_name = QString::fromStdString(name);
  return path.isEmpty() ? value_name : path + QChar('/') + value_name;
}

}  // namespace

TQtSettingsStore::TQtSettingsStore()
    : fSettings(std::make_unique<QSettings>(QSettings::UserScope, QStringLiteral("Velden Software"),
                                            QStringLiteral("Quarvel"))) {}

TQtSettingsStore::TQtSettingsStore(const QString& ini_path)
    : fSettings(std::make_unique<QSettings>(ini_path, QSettings::IniFormat)) {}

TQtSettingsStore::~TQtSettingsStore() = default;

std::string TQtSettingsStore::Read_String(const std::string& key, const std::string& name) {
  if (name.empty()) return "";
  const QVariant value = fSettings->value(Setting_Path(key, name));
  // A missing value and one that cannot be read as text both come back as "", the same as a stored
  // empty string or an empty name.
  if (!value.isValid() || !value.canConvert<QString>()) return "";
  return value.toString().toStdString();
}

bool TQtSettingsStore::Write_String(const std::string& key, const std::string& name,
                                    const std::string& value) {
  if (name.empty() || !fSettings->isWritable()) return false;
  fSettings->setValue(Setting_Path(key, name), QString::fromStdString(value));
  // Flushing here makes status() below report on this write rather than on a later flush.
  fSettings->sync();
  return fSettings->status() == QSettings::NoError;
}

}  // namespace quarvel
