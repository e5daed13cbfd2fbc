// The editor tests' window, the stock track "rabbithill" loaded with the editor on in a scratch user folder, and
// helpers that send keys and mouse events through the frame loop's editor doors.
#pragma once
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/array.h"
#include "base/data_folders.h"
#include "base/file_index.h"
#include "editor/editor_doors.h"
#include "editor/editor_keys.h"
#include "editor/editor_services.h"
#include "editor/editor_state.h"
#include "editor/editor_tools.h"
#include "graphics/font.h"
#include "graphics/gl_probe.h"
#include "graphics/image.h"
#include "platform/quav_gl_window.h"
#include "scene/scene_services.h"
#include "shell/shell_doors.h"
#include "shell/shell_services.h"
#include "shell/ui.h"
#include "support/child_process.h"
#include "support/stock_data_scope.h"
#include "support/test_gl_window.h"
#include "terrain/terrain.h"
#include "terrain/terrain_files.h"
#include "track/track_load.h"

constexpr int EDITOR_TEST_WIDTH = 1024;
constexpr int EDITOR_TEST_HEIGHT = 768;

inline void write_file_bytes(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

class EditorTest : public ::testing::Test {
 protected:
  static inline quav_window* window = nullptr;
  stock_data_scope data;  // the suite's data folder and a scratch user folder
  const std::string& root = data.root;  // scratch folder: XDG_DATA_HOME
  std::string track_folder;  // the track's folder below the user folder, where saves go

  static void SetUpTestSuite() {
    window = test_gl_window("Tarvex editor test", EDITOR_TEST_WIDTH, EDITOR_TEST_HEIGHT, 24);
    if (!window) return;
    setenv("ZV_HOME", TARVEX_BINARY_DIR "/data", 1);
    free_font_pixels();  // each suite loads the fonts again
    fonts_load();
    menu_keys_bind(window);
    ui_install();
    editor_doors_install();
    main_window = window;
    frame_width = window_size[0] = EDITOR_TEST_WIDTH;
    frame_height = window_size[1] = EDITOR_TEST_HEIGHT;
    screen_half_extent[0] = float(EDITOR_TEST_WIDTH) / EDITOR_TEST_HEIGHT;
    screen_half_extent[1] = 1.0f;
  }
  static void free_font_pixels() {
    for (font_record* f : {&font_main, &font_numbers, &font_numbers_condensed}) {
      std::free(f->pixels);
      f->pixels = nullptr;
    }
  }
  static void TearDownTestSuite() {
    free_font_pixels();
    main_window = nullptr;
    unsetenv("ZV_HOME");
  }

  void SetUp() override {
    ASSERT_NE(window, nullptr) << "the editor tests need a display (run them under xvfb-run)";
    track_folder = data.user_file("rabbithill/");
    editor_enabled = 1;
    editor_tools_reset();
    reset_panel();
    current_terrain = &terrain_instance;
    mouse_at(EDITOR_TEST_WIDTH / 2, EDITOR_TEST_HEIGHT / 2);
    ASSERT_EQ(load(), 1);
  }
  void TearDown() override {
    if (current_track_name) track_unload();
    current_track_dir = nullptr;
    editor_enabled = 0;
    editor_tools_reset();
  }

  static void forget() {
    search_dirs_forget();
    file_index_forget();
  }
  static int load() {
    current_track_dir = "rabbithill";
    return track_load();
  }
  // Unloads and loads the track again, so that what was saved is read back.
  static int reload() {
    track_unload();
    forget();
    return load();
  }
  // The panel values every test starts from.
  static void reset_panel() {
    editor_panel_record& w = editor_widgets;
    w.zoom.value = 1;
    w.strength.value = 3;
    w.focus.value = 0.5;
    w.radius.value = 64;
    w.submode.index = 0;
    w.hide_different.index = 0;
  }

  static void mouse_at(int32_t x, int32_t y) {
    mouse_position[0] = x;
    mouse_position[1] = y;
  }
  // The window pixel of a map point.
  static void mouse_at_map(float x, float z) {
    const float span = terrain_instance.terrain_size / std::exp2(float(editor_widgets.zoom.value));
    const float h = float(window_size[1]);
    mouse_at(int32_t(std::lround((x - editor_state.view_centre[0]) / span * h + float(window_size[0] / 2))),
             int32_t(std::lround((z - editor_state.view_centre[1]) / span * h + float(window_size[1] / 2))));
  }
  // A typed character: its press only, as the platform delivers them.
  static int type(int32_t character) { return editor_key(character, 1); }
  // A named key or button: press and release; the result of the press.
  static int tap(int32_t code) {
    int used = editor_key(code, 1);
    editor_key(code, 0);
    return used;
  }
  static void ticks(int n) {
    for (int i = 0; i < n; ++i) editor_update();
  }
  // One frame of the editor view, so that the panel's widgets have their rectangles.
  static void draw() {
    editor_draw();
    glFinish();
  }
  // The middle of panel widget i's rectangle (after a draw).
  static void mouse_on_widget(int32_t i) {
    const widget_rect* r = editor_panel[i];
    mouse_at((r->x0 + r->x1) / 2, (r->y0 + r->y1) / 2);
  }
  std::string saved(const char* file) const { return read_whole_file(track_folder + file); }

  // The frame's pixels saved as test-outputs/<name>.png.
  static std::vector<uint8_t> save_picture(const std::string& name) {
    std::vector<uint8_t> pixels(size_t(EDITOR_TEST_WIDTH) * EDITOR_TEST_HEIGHT * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, EDITOR_TEST_WIDTH, EDITOR_TEST_HEIGHT, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    const std::string folder = std::string(TARVEX_BINARY_DIR) + "/test-outputs";
    std::filesystem::create_directories(folder);
    EXPECT_EQ(png_write_rgb((folder + "/" + name + ".png").c_str(), pixels.data(), EDITOR_TEST_WIDTH,
                            EDITOR_TEST_HEIGHT),
              1);
    return pixels;
  }
};

// A stand-in for the Raise brush: every grid vertex within 3 cells of the cursor goes up by 1 foot, once per acting
// tick, as a stroke of the real brush leaves the terrain (heights changed, the state dirty).
inline void test_raise_tick() {
  terrain_record* t = editor_state.terrain;
  float x, z;
  editor_screen_to_map(float(mouse_position[0]), float(mouse_position[1]), &x, &z);
  const int32_t cx = int32_t(x / t->cell_size), cz = int32_t(z / t->cell_size), w = t->grid_side;
  for (int32_t j = cz - 3; j <= cz + 3; ++j)
    for (int32_t i = cx - 3; i <= cx + 3; ++i)
      if (i >= 0 && j >= 0 && i < w && j < w) t->heights[int64_t(j) * w + i] += 1.0f;
  t->heights_changed = 1;
  editor_state.dirty = 1;
  editor_state.status = "Update needed!";
}
