// The host's windows over SDL2 video: one SDL window per host window, always able to carry an OpenGL context.
#include "platform/host/host_window.h"

#include <SDL.h>

#include "platform/host/host_events.h"

namespace {

// Turns window calls into SDL ones; a host_window pointer is the SDL_Window pointer under another
// type, so no record is kept per window. host_window_create starts video on first use and returns
// a hidden window, which host_window_show then brings up. Messages posted to a window go to
// host_events_post under its SDL id.
SDL_Window* sdl(host_window* window) { return reinterpret_cast<SDL_Window*>(window); }

}  // namespace

int host_video_init() {
  // -1 means not tried yet; a failure is kept too, so later window creations fail at once.
  static int ready = -1;
  if (ready >= 0) return ready;
  // The window's close button arrives as its own event; a quit only comes from a signal.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  // Losing the focus in fullscreen is handled by the window's messages, not behind their back.
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  ready = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0 ? 1 : 0;
  // Runs once, and only after SDL's event subsystem is up.
  if (ready) host_events_init();
  return ready;
}

host_window* host_window_create(const char* title, int32_t width, int32_t height, host_window_style style) {
  if (!host_video_init()) return nullptr;
  // SDL chooses the OpenGL surface when it makes the window, so the surface must be requested
  // before this. Starting hidden lets the window be placed and styled before it is seen.
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  if (style == HOST_STYLE_SIZABLE) flags |= SDL_WINDOW_RESIZABLE;
  if (style == HOST_STYLE_POPUP) flags |= SDL_WINDOW_BORDERLESS;
  SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height, flags);
  if (window) {
    // Made once, with the first window that succeeds, and used for all of them: SDL has one active
    // cursor, not one per window.
    static SDL_Cursor* crosshair = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_CROSSHAIR);
    if (crosshair) SDL_SetCursor(crosshair);
  }
  return reinterpret_cast<host_window*>(window);
}

void host_window_destroy(host_window* window) {
  if (window) SDL_DestroyWindow(sdl(window));
}

const char* host_window_error() { return SDL_GetError(); }

uint32_t host_window_id(host_window* window) { return SDL_GetWindowID(sdl(window)); }

void host_window_show(host_window* window) { SDL_ShowWindow(sdl(window)); }
void host_window_hide(host_window* window) { SDL_HideWindow(sdl(window)); }
void host_window_minimize(host_window* window) { SDL_MinimizeWindow(sdl(window)); }
void host_window_raise(host_window* window) { SDL_RaiseWindow(sdl(window)); }

void host_window_set_style(host_window* window, host_window_style style) {
  // A popup has no frame, a sizable window has a frame that can be dragged, and any other style
  // has a fixed frame.
  SDL_SetWindowBordered(sdl(window), style == HOST_STYLE_POPUP ? SDL_FALSE : SDL_TRUE);
  SDL_SetWindowResizable(sdl(window), style == HOST_STYLE_SIZABLE ? SDL_TRUE : SDL_FALSE);
}

void host_window_place(host_window* window, int32_t x, int32_t y, int32_t width, int32_t height) {
  // A width or height of 0 or less keeps the present size, so the call only moves the window.
  if (width > 0 && height > 0) SDL_SetWindowSize(sdl(window), width, height);
  SDL_SetWindowPosition(sdl(window), x, y);
}

int host_window_enter_fullscreen(host_window* window) {
  // This flag asks for a real display mode, unlike SDL's desktop variant, which keeps the
  // desktop's.
  return SDL_SetWindowFullscreen(sdl(window), SDL_WINDOW_FULLSCREEN) == 0;
}

void host_window_leave_fullscreen(host_window* window) { SDL_SetWindowFullscreen(sdl(window), 0); }

int host_window_visible(host_window* window) {
  Uint32 flags = SDL_GetWindowFlags(sdl(window));
  // A minimized window can still carry the shown flag, so being minimized is tested on its own.
  return (flags & SDL_WINDOW_SHOWN) && !(flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED));
}

int host_window_drawable_size(host_window* window, int32_t* width, int32_t* height) {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(sdl(window), &w, &h);
  // On failure the caller's width and height are left untouched.
  if (w <= 0 || h <= 0) return 0;
  *width = w;
  *height = h;
  return 1;
}

void host_window_cursor_position(host_window* window, int32_t* x, int32_t* y) {
  int screen_x = 0, screen_y = 0, left = 0, top = 0;
  // Global coordinates also work with the pointer outside the window: pointer x 500 and window
  // left 600 give -100.
  SDL_GetGlobalMouseState(&screen_x, &screen_y);
  SDL_GetWindowPosition(sdl(window), &left, &top);
  *x = screen_x - left;
  *y = screen_y - top;
}

int host_window_post(host_window* window, int32_t message, uint32_t parameter) {
  return host_events_post(host_window_id(window), message, parameter);
}
