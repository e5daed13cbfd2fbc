// The file writer's thread: the bytes handed over gather in one buffer, which the thread swaps for its own empty one
// and writes out with the lock released, so that a hand-over waits on the thread only while the backlog is full.
#include "platform/host/host_file_writer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {
constexpr size_t FIRST_CAPACITY = 1u << 16;  // reserved in both buffers, so a race's ticks allocate nothing
}

struct host_file_writer {
  FILE* file = nullptr;
  std::thread thread;
  std::mutex lock;                  // guards the fields below it
  std::condition_variable wake;     // the stop, a full backlog or a waiter with bytes pending: the thread writes at once
  std::condition_variable written;  // the thread took the pending bytes, or wrote the ones it took
  std::vector<unsigned char> pending;  // handed over, not yet taken by the thread
  bool stopping = false;
  int waiters = 0;        // callers of host_file_writer_wait (and full hand-overs) waiting for the thread
  bool writing = false;   // the thread holds bytes it took and has not yet written
  std::atomic<int> failed{0};  // 1 once a write or flush failed
};

namespace {

void write_out(host_file_writer* w, const std::vector<unsigned char>& bytes) {
  if (bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), w->file) != bytes.size() || std::fflush(w->file) != 0)
    w->failed.store(1);
}

void run(host_file_writer* w) {
  std::vector<unsigned char> taken;
  taken.reserve(FIRST_CAPACITY);
  std::unique_lock<std::mutex> hold(w->lock);
  for (;;) {
    w->wake.wait_for(hold, std::chrono::milliseconds(HOST_FILE_WRITER_PERIOD_MS), [w] {
      return w->stopping || (w->waiters > 0 && !w->pending.empty()) || w->pending.size() >= HOST_FILE_WRITER_BACKLOG;
    });
    if (w->pending.empty()) {
      if (w->stopping) return;
      continue;
    }
    taken.swap(w->pending);
    w->writing = true;
    w->written.notify_all();  // room again for a hand-over that waits
    hold.unlock();
    write_out(w, taken);
    taken.clear();
    hold.lock();
    w->writing = false;
    w->written.notify_all();
  }
}

}  // namespace

host_file_writer* host_file_writer_start(FILE* f) {
  if (!f || std::fflush(f) != 0) return nullptr;
  host_file_writer* w = new (std::nothrow) host_file_writer;
  if (!w) return nullptr;
  w->file = f;
  try {
    w->pending.reserve(FIRST_CAPACITY);
    w->thread = std::thread(run, w);
  } catch (...) {
    delete w;
    return nullptr;
  }
  return w;
}

void host_file_writer_hand(host_file_writer* w, const void* bytes, size_t n) {
  if (n == 0) return;
  const unsigned char* from = static_cast<const unsigned char*>(bytes);
  std::unique_lock<std::mutex> hold(w->lock);
  if (!w->pending.empty() && w->pending.size() + n > HOST_FILE_WRITER_BACKLOG) {
    ++w->waiters;
    w->wake.notify_one();
    w->written.wait(hold, [&] { return w->pending.size() + n <= HOST_FILE_WRITER_BACKLOG || w->pending.empty(); });
    --w->waiters;
  }
  w->pending.insert(w->pending.end(), from, from + n);
}

int host_file_writer_wait(host_file_writer* w) {
  std::unique_lock<std::mutex> hold(w->lock);
  ++w->waiters;
  w->wake.notify_one();
  w->written.wait(hold, [w] { return w->pending.empty() && !w->writing; });
  --w->waiters;
  return w->failed.load() == 0;
}

int host_file_writer_ok(const host_file_writer* w) { return w->failed.load() == 0; }

int host_file_writer_stop(host_file_writer* w) {
  if (!w) return 1;
  {
    std::lock_guard<std::mutex> hold(w->lock);
    w->stopping = true;
  }
  w->wake.notify_one();
  w->thread.join();
  const int ok = w->failed.load() == 0;
  delete w;
  return ok;
}
