// The race step: remote riders, contacts, rider pairs, dirt, the world step, ruts, each rider's controller, physics
// and gates, false starts, particles, the start gates, the clock, the demos and the time trial's lap cycle.
#include "race/race_step.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "autopilot/autopilot_services.h"
#include "autopilot/robot_roster.h"
#include "base/heap_sort.h"
#include "base/message_line.h"
#include "base/stream.h"
#include "bike/bike_bodies.h"
#include "bike/bike_controls.h"
#include "bike/bike_physics_step.h"
#include "bike/bike_record.h"
#include "bike/dirt_spray.h"
#include "bike/rider_contacts.h"
#include "bike/rider_state_frame.h"
#include "bike/wheel_ruts.h"
#include "physics/physics_world.h"
#include "race/demo_read_ahead.h"
#include "race/demo_record_behind.h"
#include "race/race_services.h"
#include "race/race_start.h"
#include "race/race_state.h"
#include "race/race_timing.h"
#include "race/race_workers.h"
#include "race/rider_gates.h"
#include "race/track_collide.h"
#include "scene/scene_services.h"
#include "shell/shell_services.h"
#include "track/statue_grid.h"
#include "track/statues.h"
#include "track/timing_gates.h"
#include "track/track_files.h"

namespace {

constexpr float GATE_TILT = 0.58904862f;  // 3 pi / 16: a start gate's tilt while it is up

bool spectating() { return race_online() && net_client.own_start_gate == NO_SLOT; }

// The slot of the local rider (control 0) when it holds a rider, else -1.
int32_t local_slot() {
  for (int32_t s = 0; s < MAX_RIDERS; ++s)
    if (rider_slots[s] && rider_control[s] == CONTROL_LOCAL) return s;
  return -1;
}

bool silent(int32_t s) {
  return s != net_client.own_slot && int64_t(sim_tick) - newest_state_tick[s] >= SILENT_TICKS;
}

// Online collisions leave out a rider that has finished, passed no step yet, or is off course at one of its last
// steps; nobody is left out in a race of one row or in the first off_course_bias seconds.
bool ghosted(const bike_record* b) {
  if (race_result_count <= 1) return false;
  if (double(int64_t(sim_tick) - race_start_tick) * TICK_SECONDS < off_course_bias) return false;
  const int32_t p = b->gates_passed;
  if (b->finished || p == 0) return true;
  for (int32_t k = p - 3 < 1 ? 1 : p - 3; k <= p; ++k)
    if (rider_off_course(b, k)) return true;
  return false;
}

float frame_speed(const bike_record* b) {
  const dReal* v = dBodyGetLinearVel(b->frame_body);
  return float(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
}

// A rider and its frame speed, measured once before the sort rather than at every comparison.
struct rider_speed {
  float speed;
  bike_record* bike;
};

int32_t compare_rider_speed(const void* a, const void* b) {
  const float sa = static_cast<const rider_speed*>(a)->speed;
  const float sb = static_cast<const rider_speed*>(b)->speed;
  return sa < sb ? 1 : sa > sb ? -1 : 0;
}

// Orders the list fastest first.
void sort_by_speed(bike_record** list, int32_t n) {
  rider_speed order[MAX_RIDERS];
  for (int32_t i = 0; i < n; ++i) order[i] = {frame_speed(list[i]), list[i]};
  heap_sort(order, n, sizeof order[0], compare_rider_speed);
  for (int32_t i = 0; i < n; ++i) list[i] = order[i].bike;
}

// The pairs of the list whose reach spheres meet (the others cannot touch), each once as first << 16 | second by
// list position, first < second, in increasing order; returns their count. The riders are swept in order along x,
// so that only those nearer along it than their reaches can add up to are measured.
int32_t touching_pairs(bike_record* const* list, int32_t n, uint32_t* pairs) {
  float centre[MAX_RIDERS][3];
  float reach[MAX_RIDERS];
  float widest = 0;
  bool finite = true;
  for (int32_t i = 0; i < n; ++i) {
    reach[i] = bike_reach(list[i], centre[i]);
    finite = finite && std::isfinite(reach[i]) && std::isfinite(centre[i][0]);
    if (reach[i] > widest) widest = reach[i];
  }
  auto touching = [&](int32_t i, int32_t j) {  // i before j in the list
    const float dx = centre[i][0] - centre[j][0], dy = centre[i][1] - centre[j][1], dz = centre[i][2] - centre[j][2];
    const float r = reach[i] + reach[j];
    return dx * dx + dy * dy + dz * dz < r * r;
  };
  int32_t count = 0;
  if (!finite) {  // a runaway rider: every pair measured
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = i + 1; j < n; ++j)
        if (touching(i, j)) pairs[count++] = uint32_t(i) << 16 | uint32_t(j);
    return count;
  }
  // A pair touches only where |dx| < r, and r is at most the first one's reach and the widest.
  int32_t by_x[MAX_RIDERS];
  for (int32_t i = 0; i < n; ++i) by_x[i] = i;
  std::sort(by_x, by_x + n, [&](int32_t a, int32_t b) { return centre[a][0] < centre[b][0]; });
  for (int32_t p = 0; p < n; ++p) {
    const int32_t a = by_x[p];
    const float span = reach[a] + widest;
    for (int32_t q = p + 1; q < n && centre[by_x[q]][0] - centre[a][0] < span; ++q) {
      const int32_t b = by_x[q];
      const int32_t i = a < b ? a : b, j = a < b ? b : a;
      if (touching(i, j)) pairs[count++] = uint32_t(i) << 16 | uint32_t(j);
    }
  }
  std::sort(pairs, pairs + count);
  return count;
}

// Every touching pair of riders once, the faster rider first, in the order of the list sorted fastest first (by the
// first rider, then the second). Whether two riders touch does not hang on the order, so a tick where none do is
// spared the sort.
void collide_pairs(bike_record** list, int32_t n) {
  static uint32_t pairs[MAX_RIDERS * (MAX_RIDERS - 1) / 2];  // on the game thread only
  if (touching_pairs(list, n, pairs) == 0) return;
  sort_by_speed(list, n);
  const int32_t count = touching_pairs(list, n, pairs);
  for (int32_t k = 0; k < count; ++k) bike_bike_collision(list[pairs[k] >> 16], list[pairs[k] & 0xffff], 0);
}

void remote_riders() {
  for (int32_t s = 0; s < MAX_RIDERS; ++s) {
    bike_record* b = rider_slots[s];
    if (!b || rider_control[s] != CONTROL_REPLAYED) continue;
    if (spectating()) {
      uint8_t frame[RIDER_STATE_FRAME_BYTES];
      if (bike_frame_at(s, sim_tick - SPECTATOR_DELAY_TICKS, frame)) rider_state_decode(b, frame, 5, 1);
    } else {
      const int64_t n = int64_t(sim_tick) - newest_state_tick[s];
      if (n > 0) bike_extrapolate(b, int32_t(n < 64 ? n : 64));
    }
  }
}

void collisions() {
  bike_record* list[MAX_RIDERS];
  int32_t n = 0;
  if (!race_online()) {
    int32_t slots[MAX_RIDERS];
    for (int32_t s = 0; s < MAX_RIDERS; ++s)
      if (rider_slots[s] && rider_control[s] != CONTROL_REPLAYED) slots[n] = s, list[n++] = rider_slots[s];
    race_collide_riders(slots, n);
    collide_pairs(list, n);
    return;
  }
  const int32_t local = local_slot();
  bike_record* me = local >= 0 ? rider_slots[local] : nullptr;
  const bool me_ghosted = me && ghosted(me);
  for (int32_t s = 0; s < MAX_RIDERS; ++s) {
    bike_record* b = rider_slots[s];
    if (!b || rider_control[s] != CONTROL_REPLAYED) continue;
    if (me && (silent(s) || (ghosted(b) && !me_ghosted))) continue;
    list[n++] = b;
  }
  if (!me) return;
  track_collide_rider(me);
  if (spectating()) return;
  sort_by_speed(list, n);
  for (int32_t i = 0; i < n; ++i) bike_bike_collision(me, list[i], 1);
}

void dirt() {
  int32_t occupied[MAX_RIDERS];
  int32_t n = 0;
  for (int32_t s = 0; s < MAX_RIDERS; ++s)
    if (rider_slots[s]) occupied[n++] = s;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t s = occupied[(int64_t(sim_tick) + i) % n];
    bike_roost(rider_slots[s], rider_control[s] != CONTROL_REPLAYED);
  }
}

int32_t occupied_slots() {
  int32_t riders = 0;
  for (int32_t s = 0; s < MAX_RIDERS; ++s)
    if (rider_slots[s]) ++riders;
  return riders;
}

void world_step() {
  const bool online = race_online();
  race_share_world_step(occupied_slots());
  if (online)
    for (int32_t s = 0; s < MAX_RIDERS; ++s)
      if (rider_slots[s] && rider_control[s] == CONTROL_REPLAYED) bike_velocities_save(rider_slots[s]);
  dWorldStep(physics_world, TICK_SECONDS);
  dJointGroupEmpty(contact_group);
  if (online)
    for (int32_t s = 0; s < MAX_RIDERS; ++s)
      if (rider_slots[s] && rider_control[s] == CONTROL_REPLAYED) bike_velocities_restore(rider_slots[s]);
}

void false_start(bike_record* b) {
  if (false_start_hold > 0) {
    --false_start_hold;
    bike_set_front_brake(b, 1);
    bike_set_rear_brake(b, 1);
    bike_set_back_up(b, 0);
    bike_set_clutch(b, 0);
    bike_set_throttle(b, 0);
    bike_set_sit_dab(b, 1);
    return;
  }
  if (sim_tick > race_start_tick) return;
  const dReal* p = dBodyGetPosition(b->frame_body);
  const double dx = p[0] - false_start_origin[0], dy = p[1] - false_start_origin[1], dz = p[2] - false_start_origin[2];
  if (dx * dx + dy * dy + dz * dz >= 9.0) {
    false_start_hold = 15 * TICKS_PER_SECOND + (race_start_tick - sim_tick);
    show_message("15 second false start penalty");
  }
}

void robot_control(int32_t slot) {
  if (rider_control[slot] == CONTROL_ROBOT) autopilot_step(rider_slots[slot]);
}

// Offline, only the robots' controllers do anything.
bool own_control(int32_t slot) {
  return rider_control[slot] != CONTROL_ROBOT || autopilot_step_own(rider_slots[slot]);
}

// Controllers, physics and gates of every rider. The controllers and the gates run in slot order on this thread;
// the physics steps, independent from rider to rider, may run on the workers, offline each beside the controllers
// of the riders after it, and offline a robot's controller that keeps to its own rider there too.
void riders() {
  const bool online = race_online();
  int32_t slots[MAX_RIDERS];
  int32_t n = 0;
  if (!online) {
    for (int32_t s = 0; s < MAX_RIDERS; ++s)
      if (rider_slots[s]) slots[n++] = s;
    race_controls_and_physics_steps(slots, n, robot_control, own_control);
  } else {
    for (int32_t s = 0; s < MAX_RIDERS; ++s) {
      bike_record* b = rider_slots[s];
      if (!b) continue;
      slots[n++] = s;
      if (rider_control[s] == CONTROL_ROBOT) autopilot_step(b);
      if (rider_control[s] == CONTROL_REPLAYED) bike_disable(b);
      if (rider_control[s] == CONTROL_LOCAL) false_start(b);
    }
    race_physics_steps(slots, n);
  }
  for (int32_t i = 0; i < n; ++i) {
    const int32_t s = slots[i];
    if (online ? rider_control[s] == CONTROL_LOCAL : rider_control[s] != CONTROL_REPLAYED)
      rider_gates_and_learning(rider_slots[s]);
  }
}

// Offline, a replayed rider takes its gate steps once this tick's demo record has moved it, with the clock of the
// tick whose motion the record holds: a ridden rider's world step carries it from its frame of tick t to that of
// t + 1 and its gates stamp t, so a replayed rider moved to the frame of t + 1 stamps t too and passes every gate
// at the tick the live race did. (Tested before its record it would stand a frame behind and stamp t + 1.)
void replayed_rider_gates() {
  if (race_online()) return;
  const int32_t now = sim_tick;
  sim_tick = now - 1;
  for (int32_t s = 0; s < MAX_RIDERS; ++s)
    if (rider_slots[s] && rider_control[s] == CONTROL_REPLAYED) rider_gates_and_learning(rider_slots[s]);
  sim_tick = now;
}

void start_gates() {
  const int64_t drop = int64_t(race_start_tick) + (spectating() ? SPECTATOR_DELAY_TICKS : 0);
  // Gates are animated for 10 s past the drop. A gate still held up when that time is over (a rider pushing into
  // it all along) falls from then on whether touched or not: left standing it would shut its rider in for good.
  const bool late = double(sim_tick) * TICK_SECONDS > double(drop) * TICK_SECONDS + 10.0;
  for (int32_t g = 0; g < start_slot_count; ++g) {
    const int32_t index = start_slots[g].statue;
    if (index < 0 || index >= statue_table.count || !(start_gate_drop[g] > 0)) continue;
    statue& st = array_get<statue>(&statue_table, index);
    if (sim_tick > drop && (late || st.contact_tick != sim_tick)) {
      start_gate_drop[g] -= 8.0f * TICK_SECONDS;
      if (start_gate_drop[g] < 0) start_gate_drop[g] = 0;
    }
    float frame[9];
    terrain_aligned_frame(frame, st.x, st.z, st.heading);
    const float a = start_gate_drop[g] * GATE_TILT, c = std::cos(a), sn = std::sin(a);
    const float r[9] = {1, 0, 0, 0, c, sn, 0, -sn, c};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        st.frame[3 * i + j] = frame[3 * i] * r[j] + frame[3 * i + 1] * r[3 + j] + frame[3 * i + 2] * r[6 + j];
  }
}

void record_demo_frames() {
  if (!demo_recording) return;
  if (race_online()) {
    demo_behind_close();  // the history's frames follow what is queued, written from here
    demo_write_delayed_frames();
    return;
  }
  if (demo_behind_tick()) return;  // taken now, encoded and written behind the tick
  uint8_t frames[MAX_RIDERS][RIDER_STATE_FRAME_BYTES];  // the tick's frames, written at once
  int32_t n = 0;
  for (int32_t s = 0; s < MAX_RIDERS; ++s) {
    if (!rider_slots[s] || rider_control[s] == CONTROL_REPLAYED) continue;
    rider_state_encode(rider_slots[s], frames[n++]);
  }
  stream_write(demo_recording, frames, uint32_t(n) * RIDER_STATE_FRAME_BYTES);
  stream_flush(demo_recording);
}

}  // namespace

void race_play_demo_frame() {
  if (!demo_playback.file) return;
  const uint32_t bytes = uint32_t(demo_playback.record_bytes);
  if (bytes == 0 || bytes > RIDER_STATE_FRAME_BYTES) return;
  // The tick's records, read at once; a demo cut short leaves the riders past its end without one.
  const int32_t n = demo_playback.rider_count < MAX_RIDERS ? demo_playback.rider_count : MAX_RIDERS;
  if (n <= 0) return;
  uint8_t records[MAX_RIDERS * RIDER_STATE_FRAME_BYTES];
  stream* file = demo_playback.file;
  const uint32_t at = file->position;
  const uint32_t got = stream_read(file, records, uint32_t(n) * bytes);
  // The poses of records read ahead were worked out meanwhile; the riders are handed those.
  const bool ahead = demo_ahead_tick(file, at, records, got);
  // Records come in demo order; each reaches the slot race start gave its rider (none when its bike could not
  // be made), so a missing bike never shifts the records of the riders after it.
  for (int32_t i = 0; i < n; ++i) {
    const bool whole = uint32_t(i + 1) * bytes <= got;
    const int32_t s = demo_playback.riders[i].slot;
    if (s < 0 || s >= MAX_RIDERS || !rider_slots[s] || rider_control[s] != CONTROL_REPLAYED) continue;
    if (whole) {
      const uint8_t* record = records + size_t(i) * bytes;
      const rider_state_pose* pose = ahead ? demo_ahead_pose(i, rider_slots[s]) : nullptr;
      if (pose) {
        demo_ahead_prefetch(i + 1);  // the next rider's, on its way while this one is posed
        rider_state_decode_posed(rider_slots[s], record, *pose);
      } else {
        rider_state_decode(rider_slots[s], record, demo_playback.version, 1);
      }
    }
    engine_sound_set_level(s, whole ? 1.0f : 0.0f);
  }
  demo_ahead_read_on(file);
}

namespace {

// The timed lap of a time trial: from the first lap's last step to the first normal lap's last step; 0 when a tick
// of that range is missing.
int32_t timed_lap_ticks(const bike_record* b) {
  const int32_t first = first_lap_steps - 1, last = first_lap_steps + normal_lap_steps - 1;
  for (int32_t k = first < 0 ? 0 : first; k <= last; ++k)
    if (rider_gate_time(b, k) < 0) return 0;
  return rider_gate_time(b, last) - rider_gate_time(b, first < 0 ? 0 : first);
}

void copy_track_file(const char* from, const char* to) {
  char* a = track_data_name(from);
  char* b = track_data_name(to);
  stream* in = file_open(a, "rb");
  stream* out = in ? file_open(b, "wb") : nullptr;
  if (in && out) {
    char block[1024];
    uint32_t got;
    while ((got = stream_read(in, block, sizeof block)) > 0) stream_write(out, block, got);
  }
  if (out) file_close(out);
  if (in) file_close(in);
  std::free(a);
  std::free(b);
}

bool track_file_exists(const char* name) {
  char* path = track_data_name(name);
  stream* f = file_open(path, "rb");
  std::free(path);
  if (!f) return false;
  file_close(f);
  return true;
}

void time_trial_lap_cycle(const int32_t laps_before[2]) {
  bike_record* ghost = rider_slots[1];
  if (ghost && rider_laps_completed(ghost) != laps_before[1]) {
    if (race_has_gates()) {
      const int32_t t = timed_lap_ticks(ghost);
      if (t > 0 && (time_trial_best_lap == 0 || t < time_trial_best_lap)) time_trial_best_lap = t;
    }
  }
  bike_record* me = rider_slots[0];
  if (!me || rider_laps_completed(me) == laps_before[0]) return;
  const int32_t my_steps = me->gates_passed;
  const int32_t ghost_steps = ghost ? ghost->gates_passed : -1;
  if (demo_playback.file) demo_play_close();
  demo_playback.file = nullptr;
  demo_playback.rider_count = 0;
  demo_record_close();
  demo_recording = nullptr;
  for (int32_t s = 1; s < MAX_RIDERS; ++s) {
    engine_sound_free(s);
    if (rider_slots[s]) bike_free(rider_slots[s]);
    rider_slots[s] = nullptr;
    rider_control[s] = CONTROL_REPLAYED;
  }
  if (race_has_gates()) {
    const bool fast_lap_exists = track_file_exists("fastlap.zvdemo");
    const int32_t lap = timed_lap_ticks(me);
    time_trial_last_lap = lap;
    if (lap > 0 && (time_trial_best_lap == 0 || lap < time_trial_best_lap)) time_trial_best_lap = lap;
    if (!fast_lap_exists || (my_steps != -1 && my_steps > ghost_steps && lap > 0))
      copy_track_file("lastlap.zvdemo", "fastlap.zvdemo");
  }
  demo_play_open();
  demo_record_open();
  const int32_t s0 = first_lap_steps - 1 < 0 ? 0 : first_lap_steps - 1;
  const int32_t riders = demo_playback.rider_count < MAX_RIDERS - 1 ? demo_playback.rider_count : MAX_RIDERS - 1;
  for (int32_t i = 0; i < riders; ++i) {
    demo_rider& d = demo_playback.riders[i];
    auto text = [](const char* t) { return *t ? t : nullptr; };
    bike_record* b = bike_create(bike_name_alias(d.bike), i + 1, d.number, text(d.gear), text(d.helmet),
                                 text(d.skin), text(d.wheels));
    if (!b) continue;
    d.slot = i + 1;
    rider_slots[i + 1] = b;
    engine_sound_init(i + 1, b, text(d.skin));
    bike_disable(b);
    rider_truncate_gates(b, s0);
  }
  rider_truncate_gates(me, s0);
  rider_gates_and_learning(me);
  race_update_results();
}

}  // namespace

void race_step() {
  if (!physics_world || !contact_group) return;
  const bool online = race_online();

  race_step_stage(1);
  if (online) remote_riders();

  race_step_stage(2);
  int32_t laps_before[2] = {0, 0};
  if (time_trial_mode)
    for (int32_t s = 0; s < 2; ++s) laps_before[s] = rider_slots[s] ? rider_laps_completed(rider_slots[s]) : 0;

  race_step_stage(3);
  collisions();
  race_step_stage(4);
  race_step_stage(5);
  // The dirt reads the bodies as the contacts left them and draws the shared random numbers; the world step's
  // islands come after it, and its set-up draws nothing, so the two may start side by side.
  race_beside_world_step(dirt, world_step, occupied_slots());
  race_step_stage(6);
  if (erode_amount > 0)
    for (int32_t s = 0; s < MAX_RIDERS; ++s)
      if (rider_slots[s] && rider_control[s] != CONTROL_REPLAYED) bike_erosion_step(rider_slots[s]);
  race_step_stage(7);
  riders();
  race_step_stage(8);
  particles_update();
  race_step_stage(9);
  start_gates();
  race_step_stage(10);
  sim_tick += 1;
  if (online && (sim_tick & 511) == 511) race_update_results();
  race_step_stage(11);
  record_demo_frames();
  race_step_stage(12);
  race_play_demo_frame();
  replayed_rider_gates();
  race_step_stage(13);
  if (time_trial_mode) time_trial_lap_cycle(laps_before);
}
