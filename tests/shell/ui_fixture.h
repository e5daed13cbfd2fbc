// The widget tests' font: the stock "@font.png" from the build's data folder, measured without a window; menu keys
// resolved as start-up resolves them (with the mouse names a window adds); the mouse placed by hand.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/data_folders.h"
#include "base/file_index.h"
#include "graphics/font.h"
#include "platform/quav_control_alias.h"
#include "shell/ui.h"
#include "support/child_process.h"
#include "support/scratch_data.h"

// Builds font_main from the stock picture (no texture: widths only) and binds the menu keys.
inline void ui_fixture_font_load() {
  const std::string user = scratch_user_enter("ui_fixture", TARVEX_BINARY_DIR "/data");
  char printable[95];
  for (int i = 0; i < 94; ++i) printable[i] = static_cast<char>('!' + i);
  printable[94] = 0;
  font_build(&font_main, "@font.png", printable);
  std::free(font_main.pixels);
  font_main.pixels = nullptr;
  scratch_data_leave(user);
  quav_alias_add("cursor-left", "Mouse Left");  // the mouse names a window gives
  quav_alias_add("cursor-right", "Mouse Right");
  menu_keys_bind(nullptr);
}

class ui_test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ui_fixture_font_load(); }
  void SetUp() override { ASSERT_GT(font_main.width, 0) << "the stock font did not load"; }
  static void mouse_at(int32_t x, int32_t y) {
    mouse_position[0] = x;
    mouse_position[1] = y;
  }
};
