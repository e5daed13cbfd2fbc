// The host's game controllers over SDL2 joysticks; their state is read by polling, not through the event queue.
#include "platform/host/host_joystick.h"

#include <SDL.h>

namespace {

SDL_Joystick* sdl(host_joystick* joystick) { return reinterpret_cast<SDL_Joystick*>(joystick); }

}  // namespace

int host_joystick_init() {
  static int ready = -1;
  if (ready >= 0) return ready;
  ready = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0 ? 1 : 0;
  // Polled state only: joystick events would pile up in the window's queue unread.
  if (ready) SDL_JoystickEventState(SDL_IGNORE);
  return ready;
}

int32_t host_joystick_count() {
  int n = SDL_NumJoysticks();
  return n > 0 ? n : 0;
}

const char* host_joystick_product(int32_t index) {
  const char* name = SDL_JoystickNameForIndex(index);
  return name ? name : "";
}

host_joystick* host_joystick_open(int32_t index) { return reinterpret_cast<host_joystick*>(SDL_JoystickOpen(index)); }

void host_joystick_close(host_joystick* joystick) {
  if (joystick) SDL_JoystickClose(sdl(joystick));
}

int32_t host_joystick_axis_count(host_joystick* joystick) {
  int n = SDL_JoystickNumAxes(sdl(joystick));
  return n > 0 ? n : 0;
}

int32_t host_joystick_button_count(host_joystick* joystick) {
  int n = SDL_JoystickNumButtons(sdl(joystick));
  return n > 0 ? n : 0;
}

void host_joystick_update() { SDL_JoystickUpdate(); }

int32_t host_joystick_axis(host_joystick* joystick, int32_t index) {
  int32_t value = SDL_JoystickGetAxis(sdl(joystick), index);
  return value < -32767 ? -32767 : value;
}

int host_joystick_button(host_joystick* joystick, int32_t index) {
  return SDL_JoystickGetButton(sdl(joystick), index) ? 1 : 0;
}
