// The host's display modes over SDL2: the first display's desktop mode, its mode list and the fullscreen mode.
#include "platform/host/host_window_modes.h"

#include <SDL.h>

#include "platform/host/host_window.h"

namespace {

// Translates between SDL's mode records and the host's own. The queries start the video system
// first and copy SDL's answer only when it succeeds, so a failure leaves the caller's record
// untouched.
void from_sdl(const SDL_DisplayMode& in, host_display_mode* out) {
  out->width = in.w;
  out->height = in.h;
  // SDL counts only the bits that carry colour, so a four-byte pixel without alpha such as
  // SDL_PIXELFORMAT_RGB888 gives 24.
  out->depth = static_cast<int32_t>(SDL_BITSPERPIXEL(in.format));
  out->refresh = in.refresh_rate;
}

}  // namespace

int host_display_desktop_mode(host_display_mode* mode) {
  SDL_DisplayMode m;
  if (!host_video_init() || SDL_GetDesktopDisplayMode(0, &m) != 0) return 0;
  from_sdl(m, mode);
  return 1;
}

int32_t host_display_mode_count() {
  if (!host_video_init()) return 0;
  int n = SDL_GetNumDisplayModes(0);
  // SDL reports failure as a negative number; it becomes 0 so that callers can size and loop with
  // it.
  return n > 0 ? n : 0;
}

int host_display_mode_at(int32_t index, host_display_mode* mode) {
  SDL_DisplayMode m;
  if (!host_video_init() || SDL_GetDisplayMode(0, index, &m) != 0) return 0;
  from_sdl(m, mode);
  return 1;
}

int host_display_set_mode(host_window* window, int32_t width, int32_t height, int desktop) {
  SDL_Window* w = reinterpret_cast<SDL_Window*>(window);
  SDL_DisplayMode m;
  if (desktop) {
    if (SDL_GetDesktopDisplayMode(0, &m) != 0) return 0;
  } else {
    m = SDL_DisplayMode{0, width, height, 0, nullptr};
  }
  return SDL_SetWindowDisplayMode(w, &m) == 0;
}
