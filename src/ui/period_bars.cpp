#include "ui/period_bars.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <algorithm>

#include "engine/xy_list.h"
#include "foundation/format.h"

namespace quarvel {

QString Period_Label(double Period) {
  return QString::fromStdString(Format("%5.1f", {Period}));
}

QStringList Show_Period_Bars(const TXYList& Sorted, int Max, QBarSet& Set, QBarCategoryAxis& Axis) {
  const int shown = std::min(Max, Sorted.Count());
  QList<qreal> values;
  QStringList labels;
  QStringList categories;
  for (int i = 0; i < shown; ++i) {
    values << Sorted.Y(i);
    labels << Period_Label(Sorted.X(i));
    QString category = labels.back();
    while (categories.contains(category)) category += QChar(0x200B);
    categories << category;
  }
  if (categories == Axis.categories()) {
    // The same periods as before, as on most mouse moves within a region: only the heights
    // change, and the chart need not lay out its bars and labels anew.
    for (int i = 0; i < shown; ++i) Set.replace(i, values[i]);
  } else {
    Set.remove(0, Set.count());
    Set.append(values);
    Axis.setCategories(categories);
  }
  return labels;
}

}  // namespace quarvel
