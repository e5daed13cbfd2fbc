// Reading the played demo ahead: a worker of the playback's own reads the coming ticks' records through a stream of
// its own on the same file and works out their poses while the race goes on, half its ring ahead of the tick that
// plays; a tick whose records are the very bytes read ahead, for bikes of the geometry they were posed for, takes
// its poses from there.
#include "race/demo_read_ahead.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "base/stream.h"
#include "bike/rider_state_frame.h"
#include "platform/quav_workers.h"
#include "race/race_services.h"

int64_t demo_ahead_served = 0;
int32_t demo_ahead_wait = 0;

namespace {

// The ring of ticks read ahead: 2 x half slots, tick t (counted from the run's first tick, at byte first) in slot
// t mod (2 x half). A run begins with ticks 0 .. 2 half - 1 handed to the worker; once the playback is in the half
// of ticks f half .. (f + 1) half - 1 (f >= 1), the worker is given the half after it, in the slots of the half
// before it, which has been played.
//
// Who touches what: the game thread fills the job's fields, the geometry and resets the ready flags of the posted
// ticks, then posts (which publishes all of it); until the worker's job has returned (job_done, which the game thread
// sees before it finishes the post, so that the finish never waits) the worker alone uses job_reader and writes the
// posted ticks' slots (records, poses, slot_tick, then ready with release), while the game thread reads a slot only
// once it has seen its ready flag (acquire) and writes none of the job's fields. Throwing a run away sets cancel
// and forgets the run at once; the job, which looks at cancel before each rider, is taken back later.
struct ring {
  quav_workers* pool = nullptr;  // one worker for the process, started with the first run; null before
  bool no_worker = false;        // the worker could not start: nothing is read ahead
  bool posted = false;           // a job was posted and not yet finished
  std::atomic<bool> job_done{true};  // the posted job has returned (set by the worker as its last step)
  std::atomic<bool> cancel{false};   // the posted job's ticks are thrown away: it stops at its next rider
  std::atomic<int32_t> playing{0};   // the run's tick the playback reads next: a worker behind skips to it

  stream* played = nullptr;  // the playback's stream that reader follows; null when none
  stream* reader = nullptr;  // the game thread's own stream on the played file, plain; null when none
  std::vector<stream*> retired;  // readers of closed demos, closed once no job uses them

  // The run, the game thread's: null file when none is going.
  stream* file = nullptr;   // the stream the run follows
  int32_t next = 0;         // the tick the playback reads next
  int32_t found = -1;       // the slot demo_ahead_tick last found, -1 none
  stream* last_file = nullptr;  // where the last run began, kept when it is forgotten
  uint32_t last_first = 0;
  stream* dry_file = nullptr;   // where a run found no whole tick (the demo's end): none begun there again
  uint32_t dry_at = 0;

  // The job's: written by the game thread only while no job is with the worker.
  stream* job_reader = nullptr;  // the stream the job reads
  uint32_t first = 0;            // byte offset of the run's tick 0
  int32_t riders = 0;            // records a tick, 1..160
  uint32_t tick_bytes = 0;       // riders x RIDER_STATE_FRAME_BYTES
  int32_t half = 0;              // ticks a post gives the worker, 2..DEMO_AHEAD_TICKS / 2
  int32_t posted_from = 0, posted_to = 0;  // the ticks of the last post
  std::vector<rider_state_geometry> geometry;  // per demo rider, as its bike stood when the run began
  std::vector<uint8_t> posed;                  // per demo rider: 1 when a replayed bike was there to pose
  std::atomic<int32_t> whole{0};               // ticks of the run the worker read whole (the end cuts them short)
  // The slots.
  std::vector<uint8_t> records;              // slot s's at s x tick_bytes
  std::vector<rider_state_pose> poses;       // slot s's rider i at s x riders + i
  int32_t slot_tick[DEMO_AHEAD_TICKS] = {};  // the tick slot s holds once ready
  std::atomic<uint8_t> ready[DEMO_AHEAD_TICKS] = {};

  int32_t slots() const { return 2 * half; }

  ~ring() {  // at exit: the worker stopped before these buffers go
    cancel.store(true);
    if (posted) quav_workers_finish(pool);
    quav_workers_stop(pool);
    for (stream* s : retired) file_close(s);
    if (reader) file_close(reader);
  }
};

ring ahead;

// Tick t read and posed, each rider's spin from the tick before when its slot still holds it; false when thrown
// away meanwhile.
bool pose_tick(ring* a, int32_t t) {
  const int32_t s = t % a->slots();
  const uint32_t at = a->first + uint32_t(t) * a->tick_bytes;
  uint8_t* records = a->records.data() + size_t(s) * a->tick_bytes;
  if (a->job_reader->position != at && !stream_seek(a->job_reader, at)) return true;
  if (stream_read(a->job_reader, records, a->tick_bytes) != a->tick_bytes) return true;  // the demo's end
  a->whole.fetch_add(1, std::memory_order_relaxed);
  rider_state_pose* poses = a->poses.data() + size_t(s) * size_t(a->riders);
  const int32_t sb = (t + a->slots() - 1) % a->slots();
  const rider_state_pose* before = nullptr;
  if (t > 0 && a->ready[sb].load(std::memory_order_relaxed) && a->slot_tick[sb] == t - 1)
    before = a->poses.data() + size_t(sb) * size_t(a->riders);
  for (int32_t i = 0; i < a->riders; ++i) {
    if (a->cancel.load(std::memory_order_relaxed)) return false;  // its ready flag stays clear
    if (!a->posed[size_t(i)]) continue;
    rider_state_pose_of(records + size_t(i) * RIDER_STATE_FRAME_BYTES, a->geometry[size_t(i)], poses + i);
    if (before) rider_state_pose_spin(poses + i, before[i]);
  }
  a->slot_tick[s] = t;
  a->ready[s].store(1, std::memory_order_release);
  return true;
}

// The worker's job, a single index: the posted ticks one after another, through its one stream.
void pose_ticks(void* context, int32_t) {
  ring* a = static_cast<ring*>(context);
  for (int32_t t = a->posted_from; t < a->posted_to; ++t) {
    if (t < a->playing.load(std::memory_order_relaxed)) continue;  // played meanwhile, by the tick itself
    if (a->cancel.load(std::memory_order_relaxed) || !pose_tick(a, t)) break;
  }
  a->job_done.store(true, std::memory_order_release);
}

// The last post taken back, when the worker is through with it: true when no job is with the worker any more.
bool take_back() {
  if (ahead.posted) {
    if (!ahead.job_done.load(std::memory_order_acquire)) return false;
    quav_workers_finish(ahead.pool);  // the job has returned: nothing to wait for
    ahead.posted = false;
  }
  for (stream* s : ahead.retired) file_close(s);
  ahead.retired.clear();
  return true;
}

// Ticks from .. to - 1 of the run to the worker; no job may be with it.
void post(int32_t from, int32_t to) {
  for (int32_t t = from; t < to; ++t) ahead.ready[t % ahead.slots()].store(0, std::memory_order_relaxed);
  ahead.posted_from = from;
  ahead.posted_to = to;
  ahead.job_reader = ahead.reader;
  ahead.cancel.store(false, std::memory_order_relaxed);
  ahead.job_done.store(false, std::memory_order_relaxed);
  quav_workers_post(ahead.pool, 1, pose_ticks, &ahead);  // publishes all the above to the worker
  ahead.posted = true;
  if (demo_ahead_wait) {
    quav_workers_finish(ahead.pool);
    ahead.posted = false;
  }
}

void forget_run() {
  ahead.cancel.store(true, std::memory_order_relaxed);
  ahead.file = nullptr;
  ahead.found = -1;
}

// Only a version-5 playback is read ahead.
bool version_read_ahead() {
  return demo_playback.version == 5 && demo_playback.record_bytes == RIDER_STATE_FRAME_BYTES;
}

int32_t tick_riders() { return demo_playback.rider_count < MAX_RIDERS ? demo_playback.rider_count : MAX_RIDERS; }

// A new run from where file stands (byte from), unless the last one began there and found the demo's end; no job
// may be with the worker.
void begin_run(stream* file, uint32_t from, int32_t n) {
  if (ahead.last_file == file && ahead.last_first == from && ahead.whole.load(std::memory_order_relaxed) == 0) {
    ahead.dry_file = file;
    ahead.dry_at = from;
    return;
  }
  // The geometry of each demo rider's bike as it stands: a rider without a replayed bike, or whose bodies carry
  // collision shapes, is not posed.
  ahead.geometry.resize(size_t(n));
  ahead.posed.assign(size_t(n), 0);
  bool any = false;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t s = demo_playback.riders[i].slot;
    if (s < 0 || s >= MAX_RIDERS || !rider_slots[s] || rider_control[s] != CONTROL_REPLAYED ||
        !rider_state_bodies_bare(rider_slots[s]))
      continue;
    rider_state_geometry_of(rider_slots[s], &ahead.geometry[size_t(i)]);
    ahead.posed[size_t(i)] = 1;
    any = true;
  }
  if (!any) return;
  if (!ahead.pool) {
    ahead.pool = quav_workers_start(1);
    if (!ahead.pool) {
      ahead.no_worker = true;
      return;
    }
  }
  constexpr int32_t most = DEMO_AHEAD_TICKS / 2, records_most = DEMO_AHEAD_RIDER_TICKS / 2;
  ahead.half = records_most / n < most ? records_most / n : most;
  if (ahead.half < 2) ahead.half = 2;
  ahead.file = ahead.last_file = file;
  ahead.first = ahead.last_first = from;
  ahead.riders = n;
  ahead.tick_bytes = uint32_t(n) * RIDER_STATE_FRAME_BYTES;
  ahead.next = 0;
  ahead.playing.store(0, std::memory_order_relaxed);
  ahead.found = -1;
  ahead.records.resize(size_t(ahead.slots()) * ahead.tick_bytes);
  ahead.poses.resize(size_t(ahead.slots()) * size_t(n));
  for (std::atomic<uint8_t>& r : ahead.ready) r.store(0, std::memory_order_relaxed);
  ahead.whole.store(0, std::memory_order_relaxed);
  post(0, ahead.slots());
}

}  // namespace

void demo_ahead_open(stream* played, const char* name) {
  demo_ahead_stop();
  if (!played || !name) return;
  stream* s = file_open(name, "rb");
  // The worker seeks its stream, and the offsets of the two must be the same bytes: a compressed or enciphered demo
  // is not read ahead.
  if (s && (s->is_gzip || s->is_enciphered || played->is_gzip || played->is_enciphered)) {
    file_close(s);
    s = nullptr;
  }
  ahead.reader = s;
  ahead.played = s ? played : nullptr;
}

int demo_ahead_tick(stream* file, uint32_t at, const uint8_t* records, uint32_t got) {
  ahead.found = -1;
  if (!ahead.file) return 0;
  if (file != ahead.file || tick_riders() != ahead.riders || !version_read_ahead() ||
      at != ahead.first + uint32_t(ahead.next) * ahead.tick_bytes) {
    forget_run();
    return 0;
  }
  const int32_t t = ahead.next++, s = t % ahead.slots();
  ahead.playing.store(ahead.next, std::memory_order_relaxed);
  if (got != ahead.tick_bytes || !ahead.ready[s].load(std::memory_order_acquire) || ahead.slot_tick[s] != t ||
      std::memcmp(records, ahead.records.data() + size_t(s) * ahead.tick_bytes, got) != 0)
    return 0;
  ahead.found = s;
  ++demo_ahead_served;
  return 1;
}

const rider_state_pose* demo_ahead_pose(int32_t i, const bike_record* b) {
  if (ahead.found < 0 || i < 0 || i >= ahead.riders || !ahead.posed[size_t(i)]) return nullptr;
  if (!rider_state_geometry_holds(ahead.geometry[size_t(i)], b)) return nullptr;
  return &ahead.poses[size_t(ahead.found) * size_t(ahead.riders) + size_t(i)];
}

void demo_ahead_prefetch(int32_t i) {
  if (ahead.found < 0 || i < 0 || i >= ahead.riders) return;
  const int32_t s = demo_playback.riders[i].slot;
  if (s < 0 || s >= MAX_RIDERS || !rider_slots[s]) return;
  rider_state_decode_prefetch(rider_slots[s], &ahead.poses[size_t(ahead.found) * size_t(ahead.riders) + size_t(i)]);
}

void demo_ahead_read_on(stream* file) {
  ahead.found = -1;
  const int32_t n = tick_riders();
  if (ahead.no_worker || !ahead.reader || !file || file != ahead.played || !version_read_ahead() || n <= 0 ||
      file->pushed_back != -1 || (file == ahead.dry_file && file->position == ahead.dry_at)) {
    if (ahead.file) forget_run();
    take_back();
    return;
  }
  if (!ahead.file) {
    if (take_back()) begin_run(file, file->position, n);  // else again next tick, once the worker is through
    return;
  }
  // In the half of ticks f half ..: the worker is given the half after it, once it is through with its last.
  const int32_t f = (ahead.next - 1) / ahead.half;
  const int32_t from = (f + 1) * ahead.half, to = (f + 2) * ahead.half;
  if (f < 1 || ahead.posted_to >= to || !take_back()) return;
  post(ahead.posted_to > from ? ahead.posted_to : from, to);
}

void demo_ahead_drop() {
  forget_run();
  ahead.dry_file = ahead.last_file = nullptr;
}

void demo_ahead_stop() {
  demo_ahead_drop();
  // The stream goes once no job reads it.
  if (ahead.reader) ahead.retired.push_back(ahead.reader);
  ahead.reader = nullptr;
  ahead.played = nullptr;
  take_back();
}
