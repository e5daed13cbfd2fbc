// Worker threads of the host: a job's indices handed out one by one from a shared counter.
#include "platform/host/host_workers.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

struct host_workers {
  std::vector<std::thread> threads;
  std::mutex lock;
  std::condition_variable wake;      // a new job or the stop
  std::condition_variable finished;  // the job's last index returned
  uint64_t generation = 0;           // counts jobs; a worker runs each generation once
  bool stopping = false;
  void (*job)(void*, int32_t) = nullptr;
  void* context = nullptr;
  int32_t count = 0;
  // The current job's generation (high 32 bits) and its next index to hand out (low 32 bits): a worker that wakes
  // after its job ended finds another generation and takes nothing, so the caller need not wait for it.
  std::atomic<uint64_t> next{0};
  std::atomic<int32_t> done{0};  // indices of the current job that returned
  // What a watching worker reads without the lock, on a line of its own so that handing out indices does not
  // disturb it: the newest generation, and the stop.
  alignas(64) std::atomic<uint64_t> published{0};
  std::atomic<bool> stop_published{false};
};

namespace {

// Runs one index of the job of generation gen if one is left; returns whether it did.
bool take_index(host_workers* p, uint32_t gen, void (*job)(void*, int32_t), void* context, int32_t count) {
  uint64_t v = p->next.load();
  for (;;) {
    if (uint32_t(v >> 32) != gen || int32_t(uint32_t(v)) >= count) return false;
    if (p->next.compare_exchange_weak(v, v + 1)) break;
  }
  job(context, int32_t(uint32_t(v)));
  if (p->done.fetch_add(1) + 1 == count) {
    std::lock_guard<std::mutex> hold(p->lock);
    p->finished.notify_one();
  }
  return true;
}

// Runs indices of the job of generation gen while there are any left.
void take_indices(host_workers* p, uint32_t gen, void (*job)(void*, int32_t), void* context, int32_t count) {
  while (take_index(p, gen, job, context, count)) {
  }
}

// A worker watches for its next job, and the caller for the end of its job, this long before it sleeps: the pieces
// of a race tick follow each other sooner than a sleeping thread wakes, while the workers of a game idle between
// its ticks (7 ms at 128 Hz) are asleep. A watching worker yields now and then, so that a pool of more threads than
// processors still leaves the thread with the work its processor; the caller, whose work goes on as soon as the
// job ends, does not (a yield on a busy machine may give its processor away for a whole time slice).
constexpr auto WATCH = std::chrono::microseconds(100);

template <typename F> void watch_until(bool yield, F ready) {
  const auto until = std::chrono::steady_clock::now() + WATCH;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (ready()) return;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    if (std::chrono::steady_clock::now() > until) return;
    if (yield) std::this_thread::yield();
  }
}

void worker(host_workers* p) {
  uint64_t seen = 0;
  for (;;) {
    watch_until(true, [&] {
      return p->published.load(std::memory_order_acquire) != seen || p->stop_published.load(std::memory_order_acquire);
    });
    std::unique_lock<std::mutex> hold(p->lock);
    p->wake.wait(hold, [&] { return p->stopping || p->generation != seen; });
    if (p->stopping) return;
    seen = p->generation;
    void (*job)(void*, int32_t) = p->job;
    void* context = p->context;
    const int32_t count = p->count;
    hold.unlock();
    take_indices(p, uint32_t(seen), job, context, count);
  }
}

}  // namespace

host_workers* host_workers_start(int32_t count) {
  if (count < 1) count = 1;
  host_workers* p = new (std::nothrow) host_workers;
  if (!p) return nullptr;
  for (int32_t i = 0; i < count; ++i) {
    try {
      p->threads.emplace_back(worker, p);
    } catch (...) {
      break;
    }
  }
  if (p->threads.empty()) {
    delete p;
    return nullptr;
  }
  return p;
}

namespace {

// Hands the job to the workers, waking as many sleeping ones as there are indices the caller will not take first.
void publish(host_workers* p, int32_t count, void (*job)(void*, int32_t), void* context, int32_t helpers_wanted) {
  {
    std::lock_guard<std::mutex> hold(p->lock);
    p->count = count > 0 ? count : 0;
    if (p->count == 0) return;  // nothing for the workers, nor for the finish
    p->job = job;
    p->context = context;
    p->done.store(0);
    ++p->generation;
    p->next.store(uint64_t(uint32_t(p->generation)) << 32);
    p->published.store(p->generation, std::memory_order_release);
  }
  const size_t helpers = size_t(helpers_wanted) < p->threads.size() ? size_t(helpers_wanted) : p->threads.size();
  if (helpers == p->threads.size())
    p->wake.notify_all();
  else
    for (size_t i = 0; i < helpers; ++i) p->wake.notify_one();
}

}  // namespace

void host_workers_post(host_workers* p, int32_t count, void (*job)(void*, int32_t), void* context) {
  publish(p, count, job, context, count);
}

void host_workers_finish(host_workers* p) {
  // Only the posting thread changes these between a post and its finish.
  const uint32_t gen = uint32_t(p->generation);
  const int32_t count = p->count;
  if (count == 0) return;
  take_indices(p, gen, p->job, p->context, count);
  watch_until(false, [&] { return p->done.load() == count; });
  if (p->done.load() == count) return;  // the last worker's notice is not waited for
  std::unique_lock<std::mutex> hold(p->lock);
  p->finished.wait(hold, [&] { return p->done.load() == count; });
}

bool host_workers_help(host_workers* p) {
  if (p->count == 0) return false;  // only the posting thread changes these between a post and its finish
  return take_index(p, uint32_t(p->generation), p->job, p->context, p->count);
}

void host_workers_run(host_workers* p, int32_t count, void (*job)(void*, int32_t), void* context) {
  if (count <= 0) return;
  publish(p, count, job, context, count - 1);  // the caller takes the first index itself
  host_workers_finish(p);
}

void host_workers_stop(host_workers* p) {
  if (!p) return;
  {
    std::lock_guard<std::mutex> hold(p->lock);
    p->stopping = true;
    p->stop_published.store(true, std::memory_order_release);
  }
  p->wake.notify_all();
  for (std::thread& t : p->threads) t.join();
  delete p;
}

int32_t host_processor_count() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : int32_t(n);
}
