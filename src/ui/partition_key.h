// The key of the partition overlay beside the map: one swatch per partition in its band's
// colour with its number; hovering a swatch names the partition.
#pragma once

#include <QStringList>
#include <QWidget>
#include <vector>

#include "engine/map_surface.h"

namespace quarvel {

class TPartitionKey : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 16;

  explicit TPartitionKey(QWidget* parent = nullptr);

  struct TEntry {
    TColor Color;
    QString Caption;  // "#3"
    QString Text;     // what hovering tells
  };
  void Set_Entries(std::vector<TEntry> Entries);
  const std::vector<TEntry>& Entries() const { return fEntries; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  std::vector<TEntry> fEntries;
};

}  // namespace quarvel
