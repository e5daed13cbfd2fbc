// The riding harness: a bike on flat ground made in memory or on the stock track, ridden tick by tick by script.
#pragma once
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "base/data_folders.h"
#include "base/file_index.h"
#include "base/mt_random.h"
#include "bike/bike_bodies.h"
#include "bike/bike_controls.h"
#include "bike/bike_crash.h"
#include "bike/bike_services.h"
#include "bike/dirt_spray.h"
#include "bike/rider_contacts.h"
#include "bike/rider_state_frame.h"
#include "bike/wheel_ruts.h"
#include "bike_fixture.h"
#include "race/race_step.h"
#include "terrain/ground_settings.h"
#include "terrain/terrain_files.h"
#include "terrain/terrain_height.h"
#include "track/timing_gates.h"
#include "track/track_load.h"

// A terrain of size exponent 8 with cells of 2 ft (1024 x 1024 ft), flat at height 0 unless h says otherwise, with
// shading (ruts reshade) and tile 0 of grip 1.
using ride_terrain_ptr = test_terrain_ptr;
inline ride_terrain_ptr make_ride_terrain(float (*h)(int x, int z) = nullptr) {
  return make_test_terrain(8, 2.0f, h);  // a null h is an empty function: flat
}

// The nine control channels of one tick, fed through the setters like the frame loop does.
struct ride_input {
  float steer = 0, throttle = 0, front_brake = 0, rear_brake = 0;
  int32_t shift = 0;
  float clutch = 1, sit_dab = 0, back_up = 0, lean = 0;
};

inline void apply_input(bike_record* b, const ride_input& in) {
  bike_set_steer(b, in.steer);
  bike_set_throttle(b, in.throttle);
  bike_set_front_brake(b, in.front_brake);
  bike_set_rear_brake(b, in.rear_brake);
  bike_shift_gear(b, in.shift);
  bike_set_clutch(b, in.clutch);
  bike_set_sit_dab(b, in.sit_dab);
  bike_set_back_up(b, in.back_up);
  bike_set_lean(b, in.lean);
}

// Simple sphere sets for the parts, so that frame, fork, swingarm and rider meet the ground and each other.
// put(name, text) writes a data file.
template <typename writer>
void put_ride_shapes(writer put) {
  const char* frame = "3  0 0 -1 0.6 0.5 5000 100  0 0 0.6 0.6 0.5 5000 100  0 0.5 -0.3 0.5 0.5 5000 100\n";
  put("generic_frame.shp", frame);
  put("generic_fork_upper.shp", "1  0 0 0 0.3 0.5 5000 100\n");
  put("generic_fork_lower.shp", "1  0 -0.3 0 0.25 0.5 5000 100\n");
  put("generic_swingarm.shp", "1  0 0 0 0.3 0.5 5000 100\n");
  put("generic_rider.shp", "2  0 0 0 1 0.8 5000 100  0 1.2 -0.6 0.6 0.8 5000 100\n");
  put("front_wheel.shp", "1  0 0 0 1.15 1 20000 500\n");
  put("rear_wheel.shp", "1  0 0 0 1.08 1 20000 500\n");
}

inline float frame_speed(const bike_record* b) {
  const dReal* v = dBodyGetLinearVel(b->frame_body);
  return float(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
}

// The heading of the bike in the ground plane, radians: 0 facing -z, positive turning toward -x.
inline float frame_heading(const bike_record* b) {
  dVector3 f;
  dBodyVectorToWorld(b->frame_body, 0, 0, -1, f);
  return float(std::atan2(-f[0], -f[2]));
}

// Where a bike starts on the stock track: 8 ft past the first start slot, facing along it.
struct track_start {
  float x, z, heading;
};

// A riding harness: the terrain, one bike in slot 0 on the ground, the clock at 0. On flat ground made in memory
// (1024 ft square, the part shapes of put_ride_shapes) by default; on the stock track "rabbithill" from the build's
// data folder, with its stock shapes, models and textures, when a test asks for it.
class ride_test : public bike_test {
 protected:
  ride_terrain_ptr terrain;
  bike_ptr bike;
  track_start start = {512, 700, 0};

  virtual bool on_stock_track() const { return false; }

  void SetUp() override {
    bike_test::SetUp();
    sim_tick = 0;
    race_start_tick = 0;
    mt_seed(1);
    roost_frequency = 0;
    erode_amount = 0;
    if (on_stock_track()) {
      load_stock_track();
      if (!current_terrain) return;
    } else {
      put_ride_shapes([this](const char* name, const char* text) { put(name, text); });
      terrain = make_ride_terrain();
      current_terrain = terrain.get();
    }
    rider_state_height_origin = current_terrain->min_height;
    bike = place_bike(0, start.x, start.z, start.heading);
  }
  void TearDown() override {
    for (int32_t s = 0; s < MAX_RIDERS; ++s) rider_slots[s] = nullptr;
    extra_bikes.clear();
    bike.reset();
    if (on_stock_track()) {
      track_unload();
      current_track_dir = nullptr;
    }
    bike_test::TearDown();
  }

  // The stock data's "rabbithill" through the track loader (software ground); the test fails when it is missing.
  void load_stock_track() {
    setenv("ZV_HOME", (std::string(TARVEX_BINARY_DIR) + "/data").c_str(), 1);
    search_dirs_forget();
    file_index_forget();
    render_texture = 0;
    current_track_dir = "rabbithill";
    current_terrain = nullptr;
    if (track_load() != 1) {
      current_terrain = nullptr;
      ADD_FAILURE() << "the stock track rabbithill does not load";
      return;
    }
    ASSERT_GT(start_slot_count, 0);
    const start_gate_slot& slot = start_slots[0];
    start.heading = slot.heading;
    start.x = slot.x - 8 * std::sin(slot.heading);
    start.z = slot.z - 8 * std::cos(slot.heading);
  }

  // A new bike in slot, placed as the race start does: build pose, turned by heading about the vertical (0 faces
  // -z), moved to (x, z) on the ground and lifted by 0.25 ft at a time until nothing touches.
  bike_ptr place_bike(int32_t slot, float x, float z, float heading = 0) {
    bike_ptr b = make_bike();
    bike_reset(b.get());
    bike_rotate(b.get(), 0, 1, 0, heading);
    bike_translate(b.get(), x, terrain_height_at(current_terrain, x, z), z);
    for (int lifts = 0; bike_terrain_contacts(b.get()) && lifts < 40; ++lifts) {
      dJointGroupEmpty(contact_group);
      bike_translate(b.get(), 0, 0.25f, 0);
    }
    dJointGroupEmpty(contact_group);
    b->touchdown_state = 0;
    rider_slots[slot] = b.get();
    rider_control[slot] = CONTROL_LOCAL;
    return b;
  }

  void ride(int ticks, const ride_input& in = {}) {
    for (int i = 0; i < ticks; ++i) {
      for (int32_t s = 0; s < MAX_RIDERS; ++s)
        if (rider_slots[s] && rider_control[s] == CONTROL_LOCAL) apply_input(rider_slots[s], in);
      race_step();
    }
  }

  std::vector<bike_ptr> extra_bikes;
};
