// "Go to": asks for a sector number, a byte offset, a partition (#2) or a volume name. OK with
// input that names no sector of the map says why under the field and keeps the dialog open.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/go_to_target.h"

class QLabel;
class QLineEdit;

namespace quarvel {

class TGoToDialog : public QDialog {
  Q_OBJECT
 public:
  static constexpr const char* kPrompt =
      "Sector (12345, 0x3000, 4M), partition (#2) or volume name:";

  using TResolve = std::function<TGoToTarget(const std::string& Input)>;
  TGoToDialog(QWidget* parent, TResolve Resolve);

  // The target of the input accepted last.
  const TGoToTarget& Target() const { return fTarget; }
  QLineEdit* Edit() const { return fEdit; }
  QLabel* Message() const { return fMessage; }

  void accept() override;

 private:
  TResolve fResolve;
  TGoToTarget fTarget;
  QLineEdit* fEdit = nullptr;
  QLabel* fMessage = nullptr;
};

}  // namespace quarvel
