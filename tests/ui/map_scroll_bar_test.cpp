// The map's scroll bar: 64-bit row positions on Qt's int range, and where a gesture ends.
#include "ui/map_scroll_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <limits>

namespace quarvel {
namespace {

TEST(MapScrollBar, PositionsBeyondQtsRangeStayReachable) {
  struct TCase {
    int64_t max;
    int64_t position;
  };
  // A map of 2^32 - 1 sectors one point wide has that many rows.
  const int64_t kHuge = 4294967294;
  const TCase cases[] = {{100, 37}, {100, 100}, {kHuge, 0}, {kHuge, kHuge / 3}, {kHuge, kHuge}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.max);
    TMapScrollBar bar;
    bar.Set_Max(c.max);
    bar.Set_Position(c.position);
    EXPECT_EQ(c.max, bar.Max());
    EXPECT_EQ(c.position, bar.Position());
    EXPECT_LE(bar.maximum(), std::numeric_limits<int>::max() / 2);
    EXPECT_EQ(c.max <= std::numeric_limits<int>::max() / 2, bar.Rows_Per_Step() == 1);
    // The user's end of the bar is the map's last row, whatever the steps.
    bar.setValue(bar.maximum());
    EXPECT_EQ(c.max, bar.Position());
    bar.setValue(bar.maximum() / 2);
    EXPECT_EQ(static_cast<int64_t>(bar.maximum() / 2) * bar.Rows_Per_Step(), bar.Position());
    bar.setValue(0);
    EXPECT_EQ(0, bar.Position());
  }
  TMapScrollBar bar;
  bar.Set_Max(50);
  bar.Set_Position(80);
  EXPECT_EQ(50, bar.Position());
  bar.Set_Max(20);
  EXPECT_EQ(20, bar.Position());
  bar.Set_Large_Step(7);
  EXPECT_EQ(7, bar.pageStep());
}

TEST(MapScrollBar, AGestureEndsWhenTheButtonIsReleased) {
  TMapScrollBar bar;
  bar.resize(16, 200);
  bar.Set_Max(1000);
  QSignalSpy scrolled(&bar, &TMapScrollBar::Scrolled);
  // A keyboard or wheel step is a gesture of its own.
  bar.setValue(10);
  ASSERT_EQ(1, scrolled.count());
  EXPECT_TRUE(scrolled.takeFirst().at(0).toBool());

  const QPoint at(8, 100);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(bar.mapToGlobal(at)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&bar, &press);
  bar.setValue(500);
  bar.setValue(600);
  for (const QList<QVariant>& s : scrolled) EXPECT_FALSE(s.at(0).toBool());
  scrolled.clear();
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), QPointF(bar.mapToGlobal(at)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&bar, &release);
  ASSERT_EQ(1, scrolled.count());
  EXPECT_TRUE(scrolled.at(0).at(0).toBool());
  EXPECT_FALSE(bar.In_Gesture());
}

}  // namespace
}  // namespace quarvel
