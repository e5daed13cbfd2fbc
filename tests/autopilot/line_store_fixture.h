// Robot riders test helpers: the physics world, a line store made by hand, lines files in scratch folders.
#pragma once
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "autopilot/line_store.h"
#include "support/test_physics_world.h"
#include "physics/physics_world.h"
#include "support/scratch_data.h"
#include "terrain/terrain_files.h"

// The physics world and contact group of the test program, made once with gravity (0, -32, 0).
inline void robot_physics_once() { test_physics_world(); }

// A store of first + normal sections, every slot cleared, serials from 0.
inline void make_line_store(int32_t first, int32_t normal) {
  first_lap_sections = first;
  normal_lap_sections = normal;
  line_store = static_cast<line_slot*>(std::calloc(size_t(first + normal) * LINE_SLOTS, sizeof(line_slot)));
  for (int32_t i = 0; i < (first + normal) * LINE_SLOTS; ++i) line_slot_clear(&line_store[i]);
  line_serial_counter = 0;
}

inline void free_line_store() {
  for (int32_t i = 0; i < line_store_sections() * LINE_SLOTS; ++i) line_slot_clear(&line_store[i]);
  std::free(line_store);
  line_store = nullptr;
  first_lap_sections = normal_lap_sections = 0;
}

// Gives slot its own copy of the points and the serial that a read would.
inline void fill_slot(line_slot* slot, const std::vector<line_point>& points) {
  line_slot_clear(slot);
  slot->points = static_cast<line_point*>(std::malloc(points.size() * sizeof(line_point)));
  for (size_t i = 0; i < points.size(); ++i) slot->points[i] = points[i];
  slot->point_count = int32_t(points.size());
  slot->serial = ++line_serial_counter;
}

// A straight line of n points from (x, z) along +z, 10 ft apart, at speed.
inline std::vector<line_point> straight_points(float x, float z, int32_t n, float speed = 30) {
  std::vector<line_point> p;
  for (int32_t i = 0; i < n; ++i) p.push_back({x, 0, z + 10.0f * float(i), speed, 0});
  return p;
}

// A scratch data folder with a track folder "trk" as the current track.
class LineFilesTest : public ::testing::Test {
 protected:
  std::string root, data;
  void SetUp() override {
    scratch_data_enter(&root, &data);
    std::filesystem::create_directories(data + "trk");
    current_track_dir = "trk";
    learning_enabled = 0;
  }
  void TearDown() override {
    free_line_store();
    current_track_dir = nullptr;
    learning_enabled = 0;
    scratch_data_leave(root);
  }
  void write_lines(const char* file, const std::string& text) {
    std::ofstream(data + "trk/" + file, std::ios::binary) << text;
  }
};
