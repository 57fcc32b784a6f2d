// Bars of the strongest periods, as both the hover strip and the chart window's summary show
// them: one bar per period, its height the strength, its label the period length.
#pragma once

#include <QString>
#include <QStringList>

class QBarCategoryAxis;
class QBarSet;

namespace quarvel {

class TXYList;

// The label of a period bar: the length with width 5 and one decimal (" 96.0", "192.0").
QString Period_Label(double Period);

// Replaces the bars of Set and the categories of Axis by the first min(Max, count) entries of
// Sorted, in that order, and returns their labels. Two periods can share a label (2.19 and
// 2.21 both read "  2.2") while an axis holds each category once: a repeated label is made
// distinct on the axis by invisible zero-width spaces.
QStringList Show_Period_Bars(const TXYList& Sorted, int Max, QBarSet& Set, QBarCategoryAxis& Axis);

}  // namespace quarvel
