// Test helpers for the race: riders made by hand with their gate ticks, lap lists of timing gates, the physics
// world, a GL window for the number plates, the stock data, flat terrains, the stock track and a clean race state
// between tests.
#pragma once
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "autopilot/autopilot_services.h"
#include "support/test_physics_world.h"
#include "base/array.h"
#include "base/data_folders.h"
#include "base/file_index.h"
#include "base/stream.h"
#include "bike/bike_record.h"
#include "graphics/gl_probe.h"
#include "physics/physics_world.h"
#include "platform/quav_gl_window.h"
#include "race/race_services.h"
#include "race/race_start.h"
#include "race/race_state.h"
#include "race/race_timing.h"
#include "scene/scene_services.h"
#include "shell/shell_services.h"
#include "support/child_process.h"
#include "support/rabbithill_race.h"
#include "support/stock_data_scope.h"
#include "support/test_gl_window.h"
#include "support/test_terrain.h"
#include "terrain/terrain.h"
#include "terrain/terrain_files.h"
#include "track/timing_gates.h"
#include "track/track_list.h"
#include "track/track_load.h"
#include "track/trackside_cameras.h"

// A rider record holding only what timing reads: its slot, number, bike name and step ticks (-1 missed).
inline bike_record* timing_rider(int32_t slot, const std::vector<int32_t>& ticks, const char* number = "7",
                                 const char* bike = "kx125") {
  bike_record* b = static_cast<bike_record*>(std::calloc(1, sizeof(bike_record)));
  b->slot = slot;
  b->stock.name = bike;
  std::snprintf(b->number, sizeof b->number, "%s", number);
  b->gate_ticks = array_create(sizeof(int32_t));
  for (int32_t t : ticks) array_append(&b->gate_ticks, &t);
  b->gates_passed = int32_t(ticks.size());
  rider_slots[slot] = b;
  return b;
}

inline void free_timing_riders() {
  for (bike_record*& b : rider_slots) {
    if (!b) continue;
    array_free(&b->gate_ticks);
    std::free(b);
    b = nullptr;
  }
  race_result_count = 0;
}

// Gates 0..count-1 in a row along x at z = 256 (100 ft apart from x = 100, radius 20, crossed toward +x) and lap
// lists of entries.
inline void set_lap_lists(int32_t gate_count, const std::vector<int32_t>& first,
                          const std::vector<int32_t>& normal) {
  timing_gates_free();
  timing_gate_table = static_cast<timing_gate*>(std::calloc(size_t(gate_count), sizeof(timing_gate)));
  for (int32_t g = 0; g < gate_count; ++g) {
    timing_gate_table[g].position[0] = 100.0f * float(g + 1);
    timing_gate_table[g].position[2] = 256.0f;
    timing_gate_table[g].direction[0] = 1;
    timing_gate_table[g].radius = 20;
  }
  timing_gate_count = gate_count;
  gate_sequence = static_cast<int32_t*>(std::calloc(first.size() + normal.size() + 1, sizeof(int32_t)));
  int32_t n = 0;
  for (int32_t e : first) gate_sequence[n++] = e;
  for (int32_t e : normal) gate_sequence[n++] = e;
  first_lap_steps = int32_t(first.size());
  normal_lap_steps = int32_t(normal.size());
}

// The race state as a fresh program has it, offline.
inline void reset_race_state() {
  sim_tick = 0;
  race_start_tick = 0;
  race_length_ticks = 0;
  race_laps = 0;
  half_distance_lap = NOT_SET_LAP;
  final_lap = NOT_SET_LAP;
  results_final = 0;
  final_result_count = 0;
  race_result_count = 0;
  time_trial_mode = 0;
  off_course_bias = 10.0f;
  off_course_scale = 1.5f;
  net_client.socket = -1;
  net_client.own_slot = 0;
  net_client.own_start_gate = NO_SLOT;
  for (int32_t& c : rider_control) c = CONTROL_REPLAYED;
}

// The physics world and contact group of the race tests, made once with gravity (0, -32, 0) and put back into
// physics_world and contact_group by every call (other tests of the program make and destroy their own).
inline void race_physics_setup() {
  test_physics_world();
}

// The GL window (bikes upload their number plates), made and probed on first use, a frame open from then on.
inline bool race_gl_ready() { return test_gl_window("Tarvex race test", 64, 64, 16) != nullptr; }

// A flat terrain of size exponent 7 with cells of 2 ft (512 x 512 ft) at height 0 and one tile of grip 1, the
// current terrain while the record lives.
struct flat_terrain {
  test_terrain_ptr owned = make_test_terrain(7, 2.0f);
  terrain_record* t = owned.get();
  flat_terrain() { current_terrain = t; }
  ~flat_terrain() { current_terrain = nullptr; }
};

// A "loaded" track that race start keeps: its folder is the only one of the track list and already current.
struct pretend_track {
  const char* folders[1] = {"memory"};
  const char* names[1] = {"Memory"};
  pretend_track() {
    track_list = {folders, names, 1, 0};
    current_track_dir = "memory";
    current_track_name = "Memory";
  }
  ~pretend_track() {
    for (int32_t s = 0; s < MAX_RIDERS; ++s) {
      if (rider_slots[s]) bike_free(rider_slots[s]);
      rider_slots[s] = nullptr;
    }
    timing_gates_free();
    start_slot_count = 0;
    track_list = {nullptr, nullptr, 0, 0};
    current_track_dir = nullptr;
    current_track_name = nullptr;
    if (contact_group) dJointGroupEmpty(contact_group);
  }
};

// A race on flat ground: the stock data, a flat terrain, a pretend track, the physics world and a fresh race state.
// Fixtures derived from it that add to SetUp call FlatRace::SetUp first and stop on its fatal failure.
class FlatRace : public ::testing::Test {
 protected:
  stock_data_scope data;
  flat_terrain ground;
  pretend_track track;
  void SetUp() override {
    ASSERT_TRUE(race_gl_ready()) << "the race tests need a display (run them under xvfb-run)";
    race_physics_setup();
    reset_race_state();
  }
};

// A race on the stock track "rabbithill": the physics world, a fresh race state, the terrain instance and a track
// list of that one track (folders and names of one entry each, owned by the caller). False when the stock data
// holds no rabbithill.
inline bool rabbithill_race_setup(const char** folders, const char** names) {
  race_physics_setup();
  reset_race_state();
  stream* probe = file_open("@rabbithill/terrain.hf", "rb");
  if (!probe) return false;
  file_close(probe);
  current_terrain = &terrain_instance;
  track_list = {folders, names, 1, 0};
  return true;
}

// The same with a track list of rabbithill alone.
inline bool rabbithill_race_setup() {
  static const char* folders[1] = {"rabbithill"};
  static const char* names[1] = {"Rabbit Hill"};
  return rabbithill_race_setup(folders, names);
}
