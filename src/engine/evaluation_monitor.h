// TEvaluationMonitor: what an evaluation running on worker threads asks of the thread that
// started it: whether to go on, and where to show the progress.
#pragma once

#include <cstdint>

namespace quarvel {

class TEvaluationMonitor {
 public:
  virtual ~TEvaluationMonitor() = default;
  // One worker on the calling thread: asked before each sector; false stops the run there.
  virtual bool Before_Sector(int64_t Sector) = 0;
  // Several workers: asked every few milliseconds with the position as far as the work done
  // reaches (the start plus the count done); false stops every worker.
  virtual bool Poll(int64_t Position) = 0;
};

}  // namespace quarvel
