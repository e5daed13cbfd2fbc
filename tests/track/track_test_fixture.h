// The track tests' window, scratch data folders, small in-memory terrains and hand-made track folders.
#pragma once
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "autopilot/autopilot_services.h"
#include "base/array.h"
#include "base/data_folders.h"
#include "base/file_index.h"
#include "base/message_line.h"
#include "graphics/gl_probe.h"
#include "platform/quav_gl_window.h"
#include "shell/shell_services.h"
#include "support/child_process.h"
#include "support/scratch_data.h"
#include "support/test_gl_window.h"
#include "support/test_terrain.h"
#include "terrain/terrain.h"
#include "terrain/lens_flare.h"
#include "terrain/terrain_files.h"
#include "track/billboards.h"
#include "track/flaggers.h"
#include "track/statue_grid.h"
#include "track/statues.h"
#include "track/timing_gates.h"
#include "track/track_load.h"

constexpr int TRACK_TEST_WIDTH = 640;
constexpr int TRACK_TEST_HEIGHT = 480;

// The test program's window, created and probed on first use, with a frame open from then on.
inline quav_window* track_test_window() {
  static quav_window* const window = [] {  // the frame size set once, as drawn from then on
    quav_window* made = test_gl_window("Tarvex track test", TRACK_TEST_WIDTH, TRACK_TEST_HEIGHT, 24);
    frame_width = TRACK_TEST_WIDTH;
    frame_height = TRACK_TEST_HEIGHT;
    return made;
  }();
  return window;
}

// The message lines shown since it was made.
struct message_watch {
  int32_t start = console_ring.next_line;
  bool saw(const std::string& text) const {
    for (int32_t i = start; i != console_ring.next_line; i = (i + 1) % CONSOLE_RING_LINES)
      if (text.compare(0, CONSOLE_LINE_BYTES - 1, console_ring.lines[i]) == 0 ||
          (text + "\n").compare(0, CONSOLE_LINE_BYTES - 1, console_ring.lines[i]) == 0)
        return true;
    return false;
  }
};

// An in-memory terrain of 2^n tile cells a side (grid side 2^(n+1) + 1) and cell size cs, heights from h at each
// vertex's map position (flat at 0 without h); the terrain of tests/support/test_terrain.h otherwise.
struct memory_terrain {
  test_terrain_ptr owned;
  terrain_record* t;
  memory_terrain(int n, float cs, const std::function<float(float, float)>& h = nullptr)
      : owned(make_test_terrain(n, cs,
                                h ? std::function<float(int, int)>(
                                        [&](int x, int z) { return h(float(x) * cs, float(z) * cs); })
                                  : nullptr)),
        t(owned.get()) {}
};

inline void put_file(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A binary PPM of one colour.
inline std::string solid_ppm(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  std::string out = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  for (int i = 0; i < w * h; ++i) out += std::string{char(r), char(g), char(b)};
  return out;
}

// A shape file of spheres {x, y, z, radius}, each with friction 1, spring 1000 and damper 100.
inline std::string shape_text(const std::vector<std::array<float, 4>>& spheres) {
  std::string out = std::to_string(spheres.size()) + "\n";
  for (const auto& s : spheres)
    out += std::to_string(s[0]) + " " + std::to_string(s[1]) + " " + std::to_string(s[2]) + " " +
           std::to_string(s[3]) + " 1 1000 100\n";
  return out;
}

// The terrain files of a small track: exponent 7 (257 x 257 heights, one tile), heights from sample (0..65535
// spans 0..100 feet), a flat shading and a one-tile map.
inline std::map<std::string, std::string> terrain_files(const std::string& folder,
                                                        const std::function<uint16_t(int, int)>& sample = nullptr) {
  const int n = 128, w = 2 * n + 1;
  std::string hf = "7 1.0 0 100 :";
  for (int z = 0; z < w; ++z)
    for (int x = 0; x < w; ++x) {
      uint16_t v = sample ? sample(x, z) : 0;
      hf.push_back(char(v & 255));
      hf.push_back(char(v >> 8));
    }
  std::map<std::string, std::string> files;
  files["terrain.hf"] = hf;
  files["shadingx2.ppm"] = solid_ppm(w, w, 128, 128, 128);
  files["dirt.ppm"] = solid_ppm(16, 16, 120, 80, 40);
  files["tileinfo"] = "texture @" + folder + "/dirt.ppm\naddtile\n";
  files["tilemap"] = std::string(size_t(n) * n, '\0');
  return files;
}

// Scratch data and user folders (ZV_HOME and XDG_DATA_HOME), the window, and clean track globals.
class track_test : public ::testing::Test {
 protected:
  std::string root, data, user;

  void SetUp() override {
    ASSERT_NE(track_test_window(), nullptr) << "the track tests need a display (run them under xvfb-run)";
    while (glGetError() != GL_NO_ERROR) {
    }
    scratch_data_enter(&root, &data);
    user = root + "/xdg/Tarvex/";
    current_track_dir = "test";
  }
  void TearDown() override {
    timing_gates_free();
    statue_grid_free();
    statues_free();
    billboards_free();
    flaggers_free();
    current_terrain = nullptr;
    current_track_dir = nullptr;
    scratch_data_leave(root);
  }
  static void forget() {
    file_index_forget();
    search_dirs_forget();
  }
  // Writes a file below the data folder; the file index is rebuilt on its next use.
  void write(const std::string& name, const std::string& bytes) {
    put_file(data + name, bytes);
    file_index_forget();
  }
  void write_all(const std::string& folder, const std::map<std::string, std::string>& files) {
    for (const auto& [name, bytes] : files) write(folder + "/" + name, bytes);
  }
  // What a writer left in the user folder for the "@" name folder/file.
  std::string written(const std::string& folder_file) { return read_whole_file(user + folder_file); }
  // Moves a file the game wrote into the user folder back into the data folder, as the next read's source.
  void take_back(const std::string& folder_file) {
    write(folder_file, written(folder_file));
    std::filesystem::remove(user + folder_file);
    file_index_forget();
  }
};

// After track_unload: every table, list and grid cell of the track freed, the terrain's heights and the track's name
// gone.
inline void expect_track_freed() {
  EXPECT_EQ(statue_table.data, nullptr);
  EXPECT_EQ(billboard_table.data, nullptr);
  EXPECT_EQ(billboard_side_table.data, nullptr);
  EXPECT_EQ(flagger_table.data, nullptr);
  for (auto& row : statue_grid)
    for (growable_array& cell : row) EXPECT_EQ(cell.data, nullptr);
  EXPECT_EQ(timing_gate_table, nullptr);
  EXPECT_EQ(gate_sequence, nullptr);
  EXPECT_EQ(line_store, nullptr);
  EXPECT_EQ(route_plans, nullptr);
  EXPECT_EQ(lens_flare_list.data, nullptr);
  EXPECT_EQ(current_terrain->heights, nullptr);
  EXPECT_EQ(current_track_name, nullptr);
}
