// The platform window under X: creation sizes, input from the system's events into the ring, the close
// request, and the cursor device.
#include <gtest/gtest.h>

#include <csignal>

#include "platform/quav_axis.h"
#include "platform/quav_display_modes.h"
#include "platform/quav_event.h"
#include "platform/quav_input_device.h"
#include "platform/quav_time.h"
#include "platform/quav_window.h"
#include "window_support.h"

namespace {

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    window = quav_window_create_common("Tarvex window test", 320, 240, 16);
    ASSERT_NE(window, nullptr);
    take_all(window);  // whatever the system said while the window appeared
  }
  void TearDown() override { quav_window_close(window); }
  quav_window* window = nullptr;
};

}  // namespace

TEST(Window, ZeroSizeGivesTheDesktopSizeAndAClosedWindowIsGone) {
  const quav_display_mode* modes = quav_display_modes();
  ASSERT_NE(modes, nullptr);
  quav_window* window = quav_window_create_common("Tarvex", 0, 0, 24);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->client_width, modes[0].width);
  EXPECT_EQ(window->client_height, modes[0].height);
  EXPECT_STREQ(window->title, "Tarvex");
  EXPECT_EQ(window->colour_bits, 24);
  EXPECT_EQ(window->mode_flags & QUAV_MODE_MAY_SWITCH, QUAV_MODE_MAY_SWITCH);
  int w = 0, h = 0;
  SDL_GetWindowSize(sdl_window(window), &w, &h);
  EXPECT_EQ(w, modes[0].width);
  EXPECT_EQ(h, modes[0].height);
  ASSERT_NE(quav_device_find(window, "cursor"), nullptr);
  ASSERT_NE(quav_axis_names(window), nullptr);

  uint32_t id = sdl_id(window);
  quav_window_close(window);
  EXPECT_EQ(SDL_GetWindowFromID(id), nullptr);
  quav_window_close(nullptr);

  quav_window* fixed = quav_window_create_common("Tarvex", 200, 100, 16 | QUAV_FIXED_MODE);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->mode_flags & QUAV_MODE_MAY_SWITCH, 0);
  EXPECT_FALSE(SDL_GetWindowFlags(sdl_window(fixed)) & SDL_WINDOW_RESIZABLE);
  quav_window_close(fixed);
}

TEST_F(WindowTest, KeysCharactersAndButtonsArriveInOrder) {
  push_key(window, SDL_SCANCODE_A, true);
  push_text(window, "a");
  push_key(window, SDL_SCANCODE_A, false);
  push_key(window, SDL_SCANCODE_RETURN, true);  // Enter types 13 after its key event
  push_key(window, SDL_SCANCODE_RETURN, false);
  push_key(window, SDL_SCANCODE_BACKSPACE, true);
  push_key(window, SDL_SCANCODE_RIGHT, true);  // an extended key
  push_text(window, "\xc3\xa9\xe2\x82\xac!");  // e-acute stays, the euro sign has no byte of its own
  push_mouse_button(window, SDL_BUTTON_LEFT, true);
  push_mouse_button(window, SDL_BUTTON_RIGHT, true);
  push_mouse_button(window, SDL_BUTTON_X1, true);  // no code for the side buttons
  push_mouse_button(window, SDL_BUTTON_LEFT, false);
  std::vector<taken_event> expected = {
      {0x101e, 1}, {'a', 1}, {0x101e, 0}, {0x101c, 1}, {13, 1}, {0x101c, 0}, {0x100e, 1}, {8, 1}, {0x114d, 1},
      {0xe9, 1},   {'!', 1}, {0x2000, 1}, {0x2002, 1}, {0x2000, 0},
  };
  EXPECT_EQ(take_all(window), expected);
}

TEST_F(WindowTest, KeysWithAltAreTheSystemsButNoReleaseIsLost) {
  push_key(window, SDL_SCANCODE_W, true);               // throttle held...
  push_key(window, SDL_SCANCODE_LALT, true, KMOD_LALT);  // ...then Alt
  push_key(window, SDL_SCANCODE_TAB, true, KMOD_LALT);   // Alt+Tab: the system's
  push_text(window, "x");
  push_key(window, SDL_SCANCODE_W, false, KMOD_LALT);    // let go while Alt is still held
  push_key(window, SDL_SCANCODE_LALT, false);
  EXPECT_EQ(take_all(window), (std::vector<taken_event>{{0x1011, 1}, {0x1011, 0}}));
}

TEST_F(WindowTest, RightAltIsAltGrAndTypesItsCharacters) {
  // A German layout: AltGr+Q types "@", AltGr+8 "[".
  push_key(window, SDL_SCANCODE_RALT, true, KMOD_RALT);
  push_key(window, SDL_SCANCODE_Q, true, KMOD_RALT | KMOD_MODE);
  push_text(window, "@");
  push_key(window, SDL_SCANCODE_Q, false, KMOD_RALT | KMOD_MODE);
  push_text(window, "[");
  push_key(window, SDL_SCANCODE_RALT, false);
  EXPECT_EQ(take_all(window), (std::vector<taken_event>{
                                  {0x1138, 1}, {0x1010, 1}, {'@', 1}, {0x1010, 0}, {'[', 1}, {0x1138, 0}}));
  // With the left Alt held as well, it is the system's again.
  push_key(window, SDL_SCANCODE_LALT, true, KMOD_LALT);
  push_key(window, SDL_SCANCODE_RALT, true, KMOD_LALT | KMOD_RALT);
  push_text(window, "@");
  push_key(window, SDL_SCANCODE_RALT, false, KMOD_LALT);
  push_key(window, SDL_SCANCODE_LALT, false);
  EXPECT_EQ(take_all(window), (std::vector<taken_event>{{0x1138, 0}}));
}

TEST_F(WindowTest, AFullRingLeavesTheRestWaitingInsteadOfDroppingIt) {
  constexpr int presses = 300;  // auto-repeat: each one is another press
  for (int i = 0; i < presses; ++i) push_key(window, SDL_SCANCODE_UP, true);
  push_key(window, SDL_SCANCODE_UP, false);
  quav_pump_messages(window);
  EXPECT_EQ(window->events.count, QUAV_EVENT_RING_SIZE);
  std::vector<taken_event> taken = take_all(window);
  ASSERT_EQ(taken.size(), static_cast<size_t>(presses + 1));
  EXPECT_EQ(taken.back(), (taken_event{0x1148, 0}));
}

TEST_F(WindowTest, EventsAreStampedWhenTheyHappenedAndHeldBackUntilTheirTick) {
  int32_t before_s, before_us;
  quav_time(&before_s, &before_us);
  SDL_Delay(20);
  push_key(window, SDL_SCANCODE_SPACE, true);
  int32_t pushed_s, pushed_us;
  quav_time(&pushed_s, &pushed_us);
  SDL_Delay(60);  // a frame drawing while the key waits in the system's queue
  int32_t code;
  int pressed;
  // A tick from before the event was pumped takes nothing, and the event stays queued.
  EXPECT_FALSE(quav_event_next_before(window, &code, &pressed, before_s, before_us));
  int32_t s, us;
  ASSERT_TRUE(quav_event_next_timed(window, &code, &pressed, &s, &us));
  EXPECT_EQ(code, 0x1039);
  EXPECT_EQ(pressed, 1);
  int32_t after_s, after_us;
  quav_time(&after_s, &after_us);
  EXPECT_FALSE(quav_stamp_at_or_before(s, us, before_s, before_us));
  EXPECT_TRUE(quav_stamp_at_or_before(s, us, after_s, after_us));
  // When it happened, not when it was pumped (the two clocks tick apart by up to a millisecond).
  int64_t stamp_ms = int64_t{s} * 1000 + us / 1000;
  EXPECT_LE(stamp_ms, int64_t{pushed_s} * 1000 + pushed_us / 1000 + 1);
  EXPECT_GE(int64_t{after_s} * 1000 + after_us / 1000 - stamp_ms, 55);
}

TEST_F(WindowTest, CloseButtonAndTerminationSignalBecomeTheCloseEvent) {
  push_window_event(window, SDL_WINDOWEVENT_CLOSE);
  EXPECT_EQ(take_all(window), (std::vector<taken_event>{{QUAV_EVENT_CLOSE, 1}}));
  std::raise(SIGTERM);  // the video system turns the signal into a quit request
  EXPECT_TRUE(pump_until(window, [&] { return window->events.count > 0; }));
  EXPECT_EQ(take_all(window), (std::vector<taken_event>{{QUAV_EVENT_CLOSE, 1}}));
  EXPECT_TRUE(SDL_GetWindowFlags(sdl_window(window)) & SDL_WINDOW_SHOWN);  // the window stays up
}

TEST_F(WindowTest, CursorAxesGiveThePointerInClientPixels) {
  quav_axis* x = quav_axis_open(window, "cursor-x");
  quav_axis* y = quav_axis_open(window, "cursor.axis[1]");
  ASSERT_NE(x, nullptr);
  ASSERT_NE(y, nullptr);
  SDL_WarpMouseInWindow(sdl_window(window), 100, 50);
  EXPECT_TRUE(pump_until(window, [&] { return quav_axis_read(x) == 100 && quav_axis_read(y) == 50; }))
      << quav_axis_read(x) << "," << quav_axis_read(y);
  EXPECT_EQ(quav_axis_open(window, "cursor.axis[2]"), nullptr);
  EXPECT_EQ(quav_axis_read(nullptr), 0);
  quav_axis_close(x);
  quav_axis_close(y);
}
