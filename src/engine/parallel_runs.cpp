#include "engine/parallel_runs.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/evaluation_monitor.h"

namespace quarvel {

namespace {

// How often the calling thread looks at the workers' progress and the Escape key.
constexpr auto kPollInterval = std::chrono::milliseconds(15);

// One worker's counter and error, on a cache line of its own so the counters do not share one.
struct alignas(64) TWorkerSlot {
  std::atomic<int64_t> Done{0};
  std::exception_ptr Error;
};

}  // namespace

bool Run_In_Parallel(int Workers, int64_t Runs, const TRunWork& Work, TEvaluationMonitor& Monitor,
                     int64_t Base) {
  std::vector<std::unique_ptr<TWorkerSlot>> slots;
  for (int i = 0; i < Workers; ++i) slots.push_back(std::make_unique<TWorkerSlot>());
  std::stop_source stop;
  std::atomic<int64_t> next_run{0};
  std::mutex lock;
  std::condition_variable all_ended;
  size_t ended = 0;
  bool stopped = false;
  std::exception_ptr poll_error;
  {
    std::vector<std::jthread> threads;
    threads.reserve(slots.size());
    for (int i = 0; i < Workers; ++i) {
      TWorkerSlot& slot = *slots[static_cast<size_t>(i)];
      threads.emplace_back([&, i, token = stop.get_token()] {
        try {
          for (;;) {
            const int64_t k = next_run.fetch_add(1, std::memory_order_relaxed);
            if (k >= Runs || token.stop_requested()) break;
            Work(i, k, token, slot.Done);
          }
        } catch (...) {
          slot.Error = std::current_exception();
          stop.request_stop();
        }
        const std::lock_guard hold(lock);
        ++ended;
        all_ended.notify_all();
      });
    }
    // The calling thread keeps the window alive, shows progress and watches for a cancel.
    for (;;) {
      {
        std::unique_lock hold(lock);
        if (all_ended.wait_for(hold, kPollInterval, [&] { return ended == slots.size(); })) break;
      }
      if (poll_error) continue;
      int64_t done = 0;
      for (const auto& slot : slots) done += slot->Done.load(std::memory_order_relaxed);
      // Asked on until every worker has ended, also after a stop: the window stays alive.
      try {
        if (!Monitor.Poll(Base + done)) {
          stopped = true;
          stop.request_stop();
        }
      } catch (...) {
        poll_error = std::current_exception();
        stop.request_stop();
      }
    }
  }
  if (poll_error) std::rethrow_exception(poll_error);
  for (const auto& slot : slots)
    if (slot->Error) std::rethrow_exception(slot->Error);
  return stopped;
}

}  // namespace quarvel
