// The demo recording's queue of taken ticks and the worker that encodes and writes them.
#include "race/demo_record_behind.h"

#include <atomic>
#include <vector>

#include "base/stream.h"
#include "bike/rider_state_frame.h"
#include "platform/quav_time.h"
#include "platform/quav_workers.h"
#include "race/race_services.h"

bool demo_record_behind = true;

namespace {

struct queued_tick {
  int32_t riders = 0;                   // frames this tick, 0..MAX_RIDERS
  rider_state_taken taken[MAX_RIDERS];  // in slot order, as the recording writes them
};

// Tick k of the recording (counted from its first queued tick) lies in slot k mod DEMO_BEHIND_TICKS.
//
// Who touches what: the game thread alone writes a slot, and only while it is free (k - written <
// DEMO_BEHIND_TICKS), then publishes it by raising filled (release); the worker alone reads slots below filled
// (acquire), writes them to the stream and then raises written (release), which gives the slot back. While the job
// runs, the worker alone uses the stream; the game thread touches it again only after the job's finish. stop is set
// by the game thread after its last fill: a worker that sees it (acquire) then sees every fill.
struct behind_queue {
  quav_workers* pool = nullptr;  // one worker for the process, started with the first recording; null before
  bool no_worker = false;        // the worker could not start: recordings are written at the tick
  stream* file = nullptr;        // the recording the queue takes; null when none
  bool running = false;          // the job is posted and not finished
  std::vector<queued_tick> slots;
  std::atomic<int64_t> filled{0};   // ticks queued
  std::atomic<int64_t> written{0};  // ticks written to the stream
  std::atomic<bool> stop{false};
  std::atomic<bool> paused{false};  // the worker writes nothing until the stop

  void finish() {
    if (!running) return;
    stop.store(true, std::memory_order_release);
    quav_workers_finish(pool);
    running = false;
  }
  ~behind_queue() {  // at exit: what is queued still reaches the recording
    finish();
    quav_workers_stop(pool);
  }
};

behind_queue queue;

void write_queued(void*, int32_t) {
  behind_queue& q = queue;
  uint8_t frames[MAX_RIDERS][RIDER_STATE_FRAME_BYTES];
  for (;;) {
    const bool stopping = q.stop.load(std::memory_order_acquire);
    const int64_t filled = stopping || !q.paused.load(std::memory_order_relaxed)
                               ? q.filled.load(std::memory_order_acquire)
                               : q.written.load(std::memory_order_relaxed);
    for (int64_t k = q.written.load(std::memory_order_relaxed); k < filled; ++k) {
      const queued_tick& t = q.slots[size_t(k % DEMO_BEHIND_TICKS)];
      for (int32_t i = 0; i < t.riders; ++i) rider_state_encode_taken(t.taken[i], frames[i]);
      stream_write(q.file, frames, uint32_t(t.riders) * RIDER_STATE_FRAME_BYTES);
      stream_flush(q.file);
      q.written.store(k + 1, std::memory_order_release);
    }
    if (stopping) return;
    quav_sleep(0, DEMO_BEHIND_SLEEP_US);
  }
}

}  // namespace

bool demo_behind_open(stream* s) {
  behind_queue& q = queue;
  demo_behind_close();
  if (!s || !demo_record_behind || q.no_worker) return false;
  if (!q.pool) {
    q.pool = quav_workers_start(1);
    q.no_worker = q.pool == nullptr;
    if (!q.pool) return false;
  }
  if (q.slots.empty()) q.slots.resize(DEMO_BEHIND_TICKS);
  q.file = s;
  q.filled.store(0, std::memory_order_relaxed);
  q.written.store(0, std::memory_order_relaxed);
  q.stop.store(false, std::memory_order_relaxed);
  return true;
}

bool demo_behind_tick() {
  behind_queue& q = queue;
  if (!q.file || demo_recording != q.file) return false;
  // The job starts with the first tick, after race start's own frames went to the stream from this thread.
  if (!q.running) {
    quav_workers_post(q.pool, 1, write_queued, nullptr);
    q.running = true;
  }
  const int64_t k = q.filled.load(std::memory_order_relaxed);
  // A worker DEMO_BEHIND_TICKS ticks behind (a stalled disk) holds the race until it frees a slot.
  while (k - q.written.load(std::memory_order_acquire) >= DEMO_BEHIND_TICKS)
    quav_sleep(0, DEMO_BEHIND_SLEEP_US);
  queued_tick& t = q.slots[size_t(k % DEMO_BEHIND_TICKS)];
  int32_t n = 0;
  for (int32_t s = 0; s < MAX_RIDERS; ++s) {
    if (!rider_slots[s] || rider_control[s] == CONTROL_REPLAYED) continue;
    rider_state_take(rider_slots[s], &t.taken[n++]);
  }
  t.riders = n;
  q.filled.store(k + 1, std::memory_order_release);
  return true;
}

void demo_behind_wait() {
  behind_queue& q = queue;
  if (!q.running) return;
  while (q.written.load(std::memory_order_acquire) < q.filled.load(std::memory_order_relaxed))
    quav_sleep(0, DEMO_BEHIND_SLEEP_US);
}

void demo_behind_pause(bool on) { queue.paused.store(on, std::memory_order_relaxed); }

void demo_behind_close() {
  behind_queue& q = queue;
  q.finish();
  q.file = nullptr;
}
