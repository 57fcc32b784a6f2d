// Run_In_Parallel: the worker threads of an evaluation cut into runs. Each worker takes the
// next run not yet taken until none is left or a stop is requested; the calling thread asks the
// monitor every few milliseconds with the combined count of work done, and a false answer stops
// every worker at its next check of the stop token. Workers share nothing here but the run
// counter and the stop source: what they compute is theirs to keep apart.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <stop_token>

namespace quarvel {

class TEvaluationMonitor;

// Work(worker, run, stop, done): evaluates run number run on worker thread number worker,
// checks stop now and then and adds what it finished to done.
using TRunWork = std::function<void(int Worker, int64_t Run, const std::stop_token& Stop,
                                    std::atomic<int64_t>& Done)>;

// Runs 0..Runs - 1 on Workers threads and returns once every thread has ended. Monitor.Poll is
// asked with Base plus the work done until then, also after it asked for a stop. The first error of
// a worker stops the others and is raised here; so is an error of the monitor, once every worker
// has ended. Returns whether the monitor stopped the run.
bool Run_In_Parallel(int Workers, int64_t Runs, const TRunWork& Work, TEvaluationMonitor& Monitor,
                     int64_t Base);

}  // namespace quarvel
