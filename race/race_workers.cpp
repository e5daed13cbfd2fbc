// The per-rider work of a tick, on the game thread or shared out to the workers and joined in slot order.
#include "race/race_workers.h"

#include <atomic>
#include <thread>

#include "bike/bike_physics_step.h"
#include "bike/bike_record.h"
#include "bike/joint_queue.h"
#include "bike/rider_contacts.h"
#include "physics/physics_threads.h"
#include "physics/physics_world.h"
#include "platform/quav_workers.h"
#include "race/race_state.h"
#include "race/track_collide.h"

namespace {

int32_t worker_count = 0;
quav_workers* pool = nullptr;
growable_array queues[MAX_RIDERS] = {};  // by list position: the joints of one rider's piece of work

// Riders handed to a thread at a time: one, since a rider's contacts take a few microseconds and a field of ten
// shared out two or four at a time leaves threads idle while one finishes.
constexpr int32_t RIDERS_PER_JOB = 1;

struct job {
  const int32_t* slots;
  int32_t count;
  void (*work)(int32_t slot);
  const bool* kept;  // by list position: the rider is worked on the game thread as the queues are made; null for none
  std::atomic<bool>* ended;  // by list position: set once the rider's joints are queued; null for none
};

// The riders of one job index, each with its joints queued.
void run_some(void* context, int32_t index) {
  const job* j = static_cast<const job*>(context);
  const int32_t end = (index + 1) * RIDERS_PER_JOB < j->count ? (index + 1) * RIDERS_PER_JOB : j->count;
  for (int32_t i = index * RIDERS_PER_JOB; i < end; ++i) {
    if (j->kept && j->kept[i]) continue;
    joint_queue_open(&queues[i]);
    j->work(j->slots[i]);
    joint_queue_close();
    if (j->ended) j->ended[i].store(true, std::memory_order_release);
  }
}

// Waits until the rider at list position i has ended (his queue made), running what no worker took meanwhile.
void await_rider(const std::atomic<bool>* ended, int32_t i) {
  for (int32_t spins = 0; !ended[i].load(std::memory_order_acquire); ++spins)
    if (!quav_workers_help(pool) && spins % 64 == 63) std::this_thread::yield();
}

// Runs work for every slot on the pool, then makes the joints in slot order; the kept riders' work runs in its
// place in that order, on the game thread.
void share_out(const int32_t* slots, int32_t count, void (*work)(int32_t slot), const bool* kept) {
  job j = {slots, count, work, kept, nullptr};
  quav_workers_run(pool, (count + RIDERS_PER_JOB - 1) / RIDERS_PER_JOB, run_some, &j);
  for (int32_t i = 0; i < count; ++i)
    if (kept[i])
      work(slots[i]);
    else
      joint_queue_flush(&queues[i]);
}

// The world step on the workers too: each rider's bodies touch only the static track and form an island of their
// own (riders in contact share one), and the islands are stepped side by side.
physics_threads* step_threads = nullptr;
dxWorld* threaded_world = nullptr;  // the world stepped on them; null when none is

void stop_step_threads() {
  physics_threads_attach(threaded_world, nullptr);
  threaded_world = nullptr;
  physics_threads_stop(step_threads);
  step_threads = nullptr;
}

void start_step_threads() {
  if (!physics_world) return;
  step_threads = physics_threads_start(pool, worker_count + 1);
  if (!step_threads) return;
  threaded_world = physics_world;
  physics_threads_attach(threaded_world, step_threads);
}

void terrain_contacts(int32_t slot) { bike_terrain_contacts(rider_slots[slot]); }
void physics_step(int32_t slot) { bike_physics_step(rider_slots[slot], rider_control[slot] != CONTROL_REPLAYED); }

}  // namespace

void race_set_worker_threads(int32_t count) {
  if (count < 0) count = 0;
  if (count == worker_count && (count == 0 || pool)) return;
  stop_step_threads();
  quav_workers_stop(pool);
  pool = nullptr;
  worker_count = 0;
  if (count > 0) {
    pool = quav_workers_start(count);
    if (pool) worker_count = count;
  }
  if (pool) start_step_threads();
}

int32_t race_worker_threads() { return worker_count; }

bool race_world_step_threaded() { return threaded_world && threaded_world == physics_world; }

void race_share_world_step(int32_t riders) { physics_threads_limit(step_threads, riders / RIDERS_PER_THREAD); }

namespace {

void (*beside_work)() = nullptr;  // the work posted beside the world step until it is finished; null for none
void run_beside(void*, int32_t) { beside_work(); }
void finish_beside(void*) {
  quav_workers_finish(pool);
  beside_work = nullptr;
}

}  // namespace

void race_beside_world_step(void (*work)(), void (*step)(), int32_t riders) {
  if (!pool || !race_world_step_threaded() || riders < RIDERS_TO_SHARE || race_online()) {
    work();
    step();
    return;
  }
  // The work and the step's set-up read the same bodies and change nothing the other reads; the islands, which
  // move the bodies, start only once the work is done.
  beside_work = work;
  quav_workers_post(pool, 1, run_beside, nullptr);
  physics_threads_before_islands(step_threads, finish_beside, nullptr);
  step();
  physics_threads_before_islands(step_threads, nullptr, nullptr);
  if (beside_work) finish_beside(nullptr);
}

void race_collide_riders(const int32_t* slots, int32_t count) {
  if (!pool || count < RIDERS_TO_SHARE) {
    for (int32_t i = 0; i < count; ++i) track_collide_rider(rider_slots[slots[i]]);
    return;
  }
  // The terrain contacts side by side; the statues, which riders share, one rider after another on this thread,
  // each rider's as soon as his terrain contacts are made (they touch nothing of the others': his own joints and
  // wheels, and the statues), while the workers make the next riders'.
  std::atomic<bool> ended[MAX_RIDERS] = {};
  job j = {slots, count, terrain_contacts, nullptr, ended};
  quav_workers_post(pool, (count + RIDERS_PER_JOB - 1) / RIDERS_PER_JOB, run_some, &j);
  for (int32_t i = 0; i < count; ++i) {
    await_rider(ended, i);
    joint_queue_flush(&queues[i]);
    track_collide_statues(rider_slots[slots[i]]);
  }
  quav_workers_finish(pool);
}

void race_physics_steps(const int32_t* slots, int32_t count) {
  if (!pool || count < RIDERS_TO_SHARE) {
    for (int32_t i = 0; i < count; ++i) physics_step(slots[i]);
    return;
  }
  // A fallen rider's step may put him back on his bike, linking his rider joint to his bodies at once; the
  // contacts and motors of his step must be made around it as on one thread (the order of a body's joints is the
  // order the world step solves them in), so the fallen ride on the game thread.
  bool fallen[MAX_RIDERS];
  for (int32_t i = 0; i < count; ++i) fallen[i] = rider_slots[slots[i]]->fall_timer > 0;
  share_out(slots, count, physics_step, fallen);
}

namespace {

// The controllers and physics steps of a tick: a rider whose controller keeps to its own rider has both run on a
// worker; the others' controllers run on the posting thread in list order, each rider's physics step on a worker
// as soon as his controller has run.
struct controlled_steps {
  const int32_t* slots;
  int32_t count;
  void (*control)(int32_t slot);
  int32_t order[MAX_RIDERS];            // job index -> list position: the riders with their own controllers first
  bool own[MAX_RIDERS];                 // by list position: the controller runs on the worker
  bool fallen[MAX_RIDERS];              // by list position: written before the rider is counted controlled (own:
                                        // by the worker, read after the finish)
  std::atomic<int32_t> controlled{0};  // riders of the list whose controller the posting thread ran or passed over
  std::atomic<bool> ended[MAX_RIDERS] = {};  // by list position: the rider's work on the worker is over
};

void control_and_step(void* context, int32_t index) {
  controlled_steps* c = static_cast<controlled_steps*>(context);
  const int32_t i = c->order[index];
  if (c->own[i]) {
    c->control(c->slots[i]);
    c->fallen[i] = rider_slots[c->slots[i]]->fall_timer > 0;
  } else {
    for (int32_t spins = 0; c->controlled.load(std::memory_order_acquire) <= i; ++spins)
      if (spins % 64 == 63) std::this_thread::yield();
  }
  if (!c->fallen[i]) {
    joint_queue_open(&queues[i]);
    physics_step(c->slots[i]);
    joint_queue_close();
  }
  c->ended[i].store(true, std::memory_order_release);
}

}  // namespace

void race_controls_and_physics_steps(const int32_t* slots, int32_t count, void (*control)(int32_t slot),
                                     bool (*own)(int32_t slot)) {
  if (!pool || count < RIDERS_TO_SHARE) {
    for (int32_t i = 0; i < count; ++i) control(slots[i]);
    race_physics_steps(slots, count);
    return;
  }
  // A rider's controller reads the others' bodies' positions and speeds, which no physics step changes (it adds
  // forces and sets motors), and writes only his own controls; his physics step reads his own. So each step may
  // run beside the controllers still to come, as it ran after them all; and a controller that touches nothing of
  // the others' (nor the shared line slots, random numbers or places) may run beside the other controllers too.
  // Whether it does is asked of every rider before any controller runs, as nothing a controller changes bears on
  // another's answer.
  controlled_steps c;
  c.slots = slots;
  c.count = count;
  c.control = control;
  int32_t jobs = 0;
  for (int32_t i = 0; i < count; ++i) {
    c.own[i] = own(slots[i]);
    if (c.own[i]) c.order[jobs++] = i;
  }
  for (int32_t i = 0; i < count; ++i)
    if (!c.own[i]) c.order[jobs++] = i;
  quav_workers_post(pool, count, control_and_step, &c);
  for (int32_t i = 0; i < count; ++i) {
    if (!c.own[i]) {
      control(slots[i]);
      c.fallen[i] = rider_slots[slots[i]]->fall_timer > 0;  // a controller may put a rider back on his bike
    }
    c.controlled.store(i + 1, std::memory_order_release);
  }
  // Each rider's joints are made as soon as his step is over, while the workers go on with the others': making
  // them touches only his own bodies' lists of joints, which no controller or step reads. A fallen rider's step,
  // which may move his bodies, waits for every controller to have read them.
  bool all_ended = false;
  for (int32_t i = 0; i < count; ++i) {
    if (!all_ended) await_rider(c.ended, i);
    if (!c.fallen[i]) {
      joint_queue_flush(&queues[i]);
      continue;
    }
    if (!all_ended) quav_workers_finish(pool);
    all_ended = true;
    physics_step(slots[i]);
  }
  if (!all_ended) quav_workers_finish(pool);
}
