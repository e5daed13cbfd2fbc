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
  std::condition_variable finished;  // the last worker left the job
  uint64_t generation = 0;           // counts jobs; a worker runs each generation once
  bool stopping = false;
  void (*job)(void*, int32_t) = nullptr;
  void* context = nullptr;
  int32_t count = 0;
  std::atomic<int32_t> next{0};  // the next index to hand out
  int32_t busy = 0;              // workers still inside the current job
};

namespace {

void take_indices(host_workers* p) {
  for (int32_t i = p->next.fetch_add(1); i < p->count; i = p->next.fetch_add(1)) p->job(p->context, i);
}

void worker(host_workers* p) {
  uint64_t seen = 0;
  std::unique_lock<std::mutex> hold(p->lock);
  for (;;) {
    p->wake.wait(hold, [&] { return p->stopping || p->generation != seen; });
    if (p->stopping) return;
    seen = p->generation;
    hold.unlock();
    take_indices(p);
    hold.lock();
    if (--p->busy == 0) p->finished.notify_one();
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
  {
    std::lock_guard<std::mutex> hold(p->lock);
    p->job = job;
    p->context = context;
    p->count = count;
    p->next.store(0);
    p->busy = int32_t(p->threads.size());
    ++p->generation;
  }
  p->wake.notify_all();
  take_indices(p);
  std::unique_lock<std::mutex> hold(p->lock);
  p->finished.wait(hold, [&] { return p->busy == 0; });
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
