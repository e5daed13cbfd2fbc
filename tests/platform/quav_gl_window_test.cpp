// The OpenGL window: the surface request, frames at the drawable's size, no frame while hidden or switching,
// and mode requests carried out by the window's messages.
#include <gtest/gtest.h>

#include "platform/quav_gl_window.h"
#include "platform/quav_window.h"
#include "window_support.h"

namespace {

// The size the next frame is drawn at, waiting up to two seconds for one with the wanted size.
bool frame_reaches(quav_window* window, int32_t width, int32_t height, int32_t* got_w, int32_t* got_h) {
  for (int i = 0; i < 200; ++i) {
    if (quav_frame_surface* s = quav_frame_begin(window)) {
      *got_w = s->width;
      *got_h = s->height;
      EXPECT_NE(quav_frame_end(window), 0);
      if (s->width == width && s->height == height) return true;
    }
    SDL_Delay(10);
  }
  return false;
}

}  // namespace

TEST(GlWindow, FramesCarryTheDrawableSizeAndSwap) {
  quav_window* window = quav_gl_window_create("Tarvex GL test", 320, 240, 32, 0, 16, 0, 0);
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->gl, nullptr);
  EXPECT_NE(window->gl->context, nullptr);
  EXPECT_GT(window->gl->pixel_format, 0);
  EXPECT_EQ(window->gl->request.colour_bits, 24);  // 32 is asked as 24
  EXPECT_EQ(window->gl->request.depth_bits, 16);
  EXPECT_NE(SDL_GL_GetCurrentContext(), nullptr);

  quav_frame_surface* surface = quav_frame_begin(window);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->pixels, nullptr);
  EXPECT_EQ(surface->pitch, 0);
  EXPECT_EQ(surface->width, 320);
  EXPECT_EQ(surface->height, 240);
  EXPECT_NE(quav_frame_end(window), 0);

  // No frame while a mode switch is under way, nor while the window cannot be seen.
  window->suspended = 1;
  EXPECT_EQ(quav_frame_begin(window), nullptr);
  window->suspended = 0;
  SDL_HideWindow(sdl_window(window));
  EXPECT_EQ(quav_frame_begin(window), nullptr);
  SDL_ShowWindow(sdl_window(window));
  ASSERT_NE(quav_frame_begin(window), nullptr);
  EXPECT_NE(quav_frame_end(window), 0);

  quav_gl_window_destroy(window);
  EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
  quav_gl_window_destroy(nullptr);
}

TEST(GlWindow, SixteenColourBitsAreAskedAsSixteen) {
  quav_window* window = quav_gl_window_create("Tarvex GL test", 64, 64, 16, 0, 16, 0, 0);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->gl->request.colour_bits, 16);
  quav_gl_window_destroy(window);
}

TEST(GlWindow, AWindowWithoutContextGivesNoFrames) {
  quav_window* window = quav_window_create_common("Tarvex", 64, 64, 16);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(quav_frame_begin(window), nullptr);
  EXPECT_EQ(quav_frame_end(window), 0);
  quav_window_close(window);
  EXPECT_EQ(quav_frame_begin(nullptr), nullptr);
}

TEST(GlWindow, ModeRequestsResizeAndSwitchToFullscreenAndBack) {
  quav_window* window = quav_gl_window_create("Tarvex GL test", 320, 240, 16, 0, 16, 0, 0);
  ASSERT_NE(window, nullptr);
  int32_t w = 0, h = 0;
  EXPECT_EQ(quav_window_set_mode(window, 400, 300, 0), 1);
  EXPECT_TRUE(frame_reaches(window, 400, 300, &w, &h)) << w << "x" << h;
  EXPECT_EQ(window->client_width, 400);
  EXPECT_EQ(window->client_height, 300);
  EXPECT_EQ(window->mode_flags & QUAV_MODE_FULLSCREEN, 0);

  // Fullscreen at 0 x 0 is the desktop's own mode.
  EXPECT_EQ(quav_window_set_mode(window, 0, 0, QUAV_FULLSCREEN), 1);
  int32_t desktop_w = 0, desktop_h = 0;
  SDL_DisplayMode desktop;
  ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
  desktop_w = desktop.w;
  desktop_h = desktop.h;
  EXPECT_TRUE(frame_reaches(window, desktop_w, desktop_h, &w, &h)) << w << "x" << h;
  EXPECT_EQ(window->mode_flags & QUAV_MODE_FULLSCREEN, QUAV_MODE_FULLSCREEN);
  EXPECT_EQ(window->fullscreen_width, desktop_w);
  EXPECT_EQ(window->fullscreen_height, desktop_h);

  // Losing the focus gives the desktop its mode back; regaining it switches back at the same size.
  push_window_event(window, SDL_WINDOWEVENT_FOCUS_LOST);
  quav_pump_messages(window);
  EXPECT_FALSE(SDL_GetWindowFlags(sdl_window(window)) & SDL_WINDOW_FULLSCREEN);
  EXPECT_EQ(window->mode_flags & QUAV_MODE_FULLSCREEN, QUAV_MODE_FULLSCREEN);
  push_window_event(window, SDL_WINDOWEVENT_FOCUS_GAINED);
  quav_pump_messages(window);
  EXPECT_TRUE(SDL_GetWindowFlags(sdl_window(window)) & SDL_WINDOW_FULLSCREEN);
  EXPECT_EQ(window->fullscreen_width, desktop_w);
  EXPECT_EQ(window->suspended, 0);

  EXPECT_EQ(quav_window_set_mode(window, 320, 240, 0), 1);
  EXPECT_TRUE(frame_reaches(window, 320, 240, &w, &h)) << w << "x" << h;
  EXPECT_FALSE(SDL_GetWindowFlags(sdl_window(window)) & SDL_WINDOW_FULLSCREEN);
  EXPECT_EQ(window->mode_flags & QUAV_MODE_FULLSCREEN, 0);
  EXPECT_TRUE(SDL_GetWindowFlags(sdl_window(window)) & SDL_WINDOW_RESIZABLE);
  quav_gl_window_destroy(window);
}
