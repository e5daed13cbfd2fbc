// Test helpers for bikes: the physics world with a watch on the library's complaints, a GL window for the number
// plates, flat terrains made in memory, and scratch data folders for shapes, models and textures.
#pragma once
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/data_folders.h"
#include "support/test_physics_world.h"
#include "base/file_index.h"
#include "base/message_line.h"
#include "bike/bike_record.h"
#include "graphics/gl_probe.h"
#include "physics/physics_world.h"
#include "platform/quav_gl_window.h"
#include "platform/quav_window.h"
#include "race/race_services.h"
#include "support/child_process.h"
#include "support/test_gl_window.h"
#include "support/message_watch.h"
#include "support/scratch_data.h"
#include "support/test_terrain.h"
#include "terrain/terrain.h"

// Warnings of the physics library since the world was made; its errors and failed checks end the test program.
inline std::vector<std::string>& ode_complaints() {
  static std::vector<std::string> complaints;
  return complaints;
}

inline void ode_note(int num, const char* msg, va_list ap) {
  char text[512];
  std::vsnprintf(text, sizeof text, msg, ap);
  ode_complaints().push_back(std::to_string(num) + ": " + text);
}

[[noreturn]] inline void ode_fatal(int num, const char* msg, va_list ap) {
  std::fprintf(stderr, "physics library error %d: ", num);
  std::vfprintf(stderr, msg, ap);
  std::fprintf(stderr, "\n");
  std::abort();
}

// The world and contact group of the program, made once with gravity (0, -32, 0).
inline void physics_setup() {
  static const bool handlers = [] {
    dSetErrorHandler(ode_fatal);
    dSetDebugHandler(ode_fatal);
    dSetMessageHandler(ode_note);
    return true;
  }();
  (void)handlers;
  test_physics_world();
}

constexpr double TICK = 1.0 / TICKS_PER_SECOND;

// One world step of a tick, then the tick's contact joints go.
inline void world_step() {
  dWorldStep(physics_world, TICK);
  dJointGroupEmpty(contact_group);
}

// The test program's GL window, made and probed on first use, with a frame open from then on.
inline bool bike_gl_ready() { return test_gl_window("Tarvex bike test", 64, 64, 16) != nullptr; }

using terrain_ptr = test_terrain_ptr;

// A terrain of size exponent 7 (257 x 257 vertices, 256 x 256 ft with cells of 1 ft) whose vertex (x, z) has
// height h(x, z), flat at 0 without h. Every tile is tile 0: friction 1 at slip 1 and rolling resistance 2 to 6
// below 1 ft/s.
inline terrain_ptr make_terrain(const std::function<float(int, int)>& h = nullptr) {
  return make_test_terrain(7, 1.0f, h);
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh data folder (ZV_HOME) and user folder, an empty message ring and no physics complaints for each test;
// the physics world and the GL window are ready.
class bike_test : public ::testing::Test {
 protected:
  std::string root, data;

  void SetUp() override {
    physics_setup();
    ASSERT_TRUE(bike_gl_ready());
    scratch_data_enter(&root, &data);
    std::memset(&console_ring, 0, sizeof console_ring);
    ode_complaints().clear();
    sim_tick = 0;
    current_terrain = nullptr;
  }
  void TearDown() override {
    dJointGroupEmpty(contact_group);
    EXPECT_TRUE(ode_complaints().empty()) << ode_complaints().front();
    current_terrain = nullptr;
    scratch_data_leave(root);
  }
  // Writes a data file; name is the "@" name without its "@".
  void put(const std::string& name, const std::string& bytes) const { write_bytes(data + name, bytes); }
};

// A bike record freed at the end of the scope.
struct bike_deleter {
  void operator()(bike_record* b) const { bike_free(b); }
};
using bike_ptr = std::unique_ptr<bike_record, bike_deleter>;

inline bike_ptr make_bike(const char* name = "crf450(2013)") {
  return bike_ptr(bike_create(name, 0, "7", nullptr, nullptr, nullptr, nullptr));
}

inline double body_mass(dBodyID body) {
  dMass m;
  dBodyGetMass(body, &m);
  return m.mass;
}
