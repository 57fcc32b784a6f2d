// The hourglass for the life of a scope. Qt keeps override cursors on a stack, so the cursor
// shown before comes back however the scope ends, also when a busy scope runs inside another.
#pragma once

#include <QApplication>

namespace quarvel {

class TBusyCursor {
 public:
  TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};

}  // namespace quarvel
