// The console screen in the running menus: lines typed through the event queue run as commands and chat, their
// messages land in the ring the screen shows, and page up scrolls it back.
#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "shell/config_values.h"
#include "shell/console.h"
#include "support/message_watch.h"

namespace {

TEST_F(MenuTest, ConsoleRunsTypedCommandsAndRefusesChatOffline) {
  console_install();
  ui_text_field_set(&console_input, "");  // the line editor and the scroll keep what an earlier test left
  console_scroll = 0;
  frame_loop.noted_menu_screen = MENU_CLOSED;
  menu_show(MENU_CLOSED);
  keys({control_bindings[BINDING_CHAT].key_code});
  ASSERT_EQ(current_menu_screen, MENU_CONSOLE);
  const int32_t kept_fps = config_values.draw_fps;
  message_watch w;
  game_clock = 100;
  last_chat_time = 0;
  for (const char* line : {"/togglefps", "/bbopt 12", "hello riders"}) {
    for (const char* p = line; *p; ++p) keys({*p});
    keys({menu_keys.enter});
    EXPECT_STREQ(console_input.buffer, "") << line;
  }
  EXPECT_TRUE(w.saw(kept_fps ? "FPS display OFF" : "FPS display ON"));
  EXPECT_TRUE(w.saw("Billboard optimization window is now 12"));
  EXPECT_TRUE(w.saw("Not connected to server"));
  keys({menu_keys.up});
  EXPECT_STREQ(console_input.buffer, "hello riders");
  picture("console_lines");
  keys(repeat(menu_keys.page_up, 2));
  EXPECT_EQ(console_scroll, 2);
  picture("console_scrolled");
  console_scroll = 0;
  config_values.draw_fps = kept_fps;
  config_values.billboard_optimize_lookahead = 8;
  ui_text_field_set(&console_input, "");
}

}  // namespace
