// Worker threads of the host: a job's indices handed out one by one from a shared counter.
#include "platform/host/host_workers.h"

#include <atomic>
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
};

namespace {

// Runs indices of the job of generation gen while there are any left.
void take_indices(host_workers* p, uint32_t gen, void (*job)(void*, int32_t), void* context, int32_t count) {
  uint64_t v = p->next.load();
  for (;;) {
    if (uint32_t(v >> 32) != gen || int32_t(uint32_t(v)) >= count) return;
    if (!p->next.compare_exchange_weak(v, v + 1)) continue;
    job(context, int32_t(uint32_t(v)));
    if (p->done.fetch_add(1) + 1 == count) {
      std::lock_guard<std::mutex> hold(p->lock);
      p->finished.notify_one();
    }
    v = p->next.load();
  }
}

void worker(host_workers* p) {
  uint64_t seen = 0;
  std::unique_lock<std::mutex> hold(p->lock);
  for (;;) {
    p->wake.wait(hold, [&] { return p->stopping || p->generation != seen; });
    if (p->stopping) return;
    seen = p->generation;
    void (*job)(void*, int32_t) = p->job;
    void* context = p->context;
    const int32_t count = p->count;
    hold.unlock();
    take_indices(p, uint32_t(seen), job, context, count);
    hold.lock();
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

void host_workers_run(host_workers* p, int32_t count, void (*job)(void*, int32_t), void* context) {
  if (count <= 0) return;
  uint32_t gen;
  {
    std::lock_guard<std::mutex> hold(p->lock);
    p->job = job;
    p->context = context;
    p->count = count;
    p->done.store(0);
    gen = uint32_t(++p->generation);
    p->next.store(uint64_t(gen) << 32);
  }
  // Only as many workers as there are indices besides the caller's first.
  const size_t helpers = size_t(count - 1) < p->threads.size() ? size_t(count - 1) : p->threads.size();
  if (helpers == p->threads.size())
    p->wake.notify_all();
  else
    for (size_t i = 0; i < helpers; ++i) p->wake.notify_one();
  take_indices(p, gen, job, context, count);
  std::unique_lock<std::mutex> hold(p->lock);
  p->finished.wait(hold, [&] { return p->done.load() == count; });
}

void host_workers_stop(host_workers* p) {
  if (!p) return;
  {
    std::lock_guard<std::mutex> hold(p->lock);
    p->stopping = true;
  }
  p->wake.notify_all();
  for (std::thread& t : p->threads) t.join();
  delete p;
}

int32_t host_processor_count() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : int32_t(n);
}
