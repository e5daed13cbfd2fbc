// Helpers of the window tests: system events put into the host's queue, and the events the game takes.
#pragma once
#include <SDL.h>

#include <cstring>
#include <vector>

#include "platform/host/host_window.h"
#include "platform/quav_event.h"
#include "platform/quav_window.h"

// Equality compares both fields, so a whole vector of taken events can be checked against an
// expected list in one go.
struct taken_event {
  int32_t code;
  int pressed;
  bool operator==(const taken_event&) const = default;
};

// SDL events name their window by this id rather than by a pointer.
inline uint32_t sdl_id(quav_window* window) { return host_window_id(window->handle); }
inline SDL_Window* sdl_window(quav_window* window) { return SDL_GetWindowFromID(sdl_id(window)); }

// The event is only queued here; SDL copies it, so the local may go out of scope. The key symbol
// follows the current keyboard layout, and mod travels in the event without changing SDL's own
// modifier state.
inline void push_key(quav_window* window, SDL_Scancode scancode, bool down, Uint16 mod = KMOD_NONE) {
  SDL_Event e;
  SDL_zero(e);
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = sdl_id(window);
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = scancode;
  e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

inline void push_text(quav_window* window, const char* utf8) {
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_TEXTINPUT;
  e.text.windowID = sdl_id(window);
  // Copying one byte less than the array holds keeps the zeroed last byte as terminator; longer
  // text is cut, perhaps inside a UTF-8 character.
  std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
  SDL_PushEvent(&e);
}

// The pointer position and click count stay zero.
inline void push_mouse_button(quav_window* window, Uint8 button, bool down) {
  SDL_Event e;
  SDL_zero(e);
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = sdl_id(window);
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&e);
}

// data1 and data2 stay zero, so a size or move event would carry 0, 0.
inline void push_window_event(quav_window* window, SDL_WindowEventID what) {
  SDL_Event e;
  SDL_zero(e);
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = sdl_id(window);
  e.window.event = what;
  SDL_PushEvent(&e);
}

// Every event the game can take now, oldest first.
inline std::vector<taken_event> take_all(quav_window* window) {
  std::vector<taken_event> out;
  int32_t code;
  int pressed;
  while (quav_event_next(window, &code, &pressed)) out.push_back({code, pressed});
  return out;
}

// Runs the window's messages until done() holds or about two seconds have passed.
template <typename Done> bool pump_until(quav_window* window, Done done) {
  // 200 rounds of 10 ms make the two seconds; messages are pumped at least once, even if done()
  // already holds.
  for (int i = 0; i < 200; ++i) {
    quav_pump_messages(window);
    if (done()) return true;
    SDL_Delay(10);
  }
  return false;
}
