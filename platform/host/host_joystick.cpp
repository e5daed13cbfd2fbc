// The host's game controllers over SDL2 joysticks; their state is read by polling, not through the event queue.
#include "platform/host/host_joystick.h"

#include <SDL.h>

namespace {

// Passes joystick calls on to SDL behind an opaque handle: a host_joystick pointer is the
// SDL_Joystick pointer under another type, so sdl() only casts it back. The subsystem must be
// started before joysticks are counted or opened by index. Axis and button reads give the state
// SDL took in at its last update, so host_joystick_update comes before a round of reads. Virtual
// controllers use the same handles but end with detach, which also closes them.
SDL_Joystick* sdl(host_joystick* joystick) { return reinterpret_cast<SDL_Joystick*>(joystick); }

}  // namespace

int host_joystick_init() {
  // -1 means not tried yet; the first result is kept, so a failed start is not tried again.
  static int ready = -1;
  if (ready >= 0) return ready;
  ready = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0 ? 1 : 0;
  // Polled state only: joystick events would pile up in the window's queue unread.
  if (ready) SDL_JoystickEventState(SDL_IGNORE);
  return ready;
}

int32_t host_joystick_count() {
  int n = SDL_NumJoysticks();
  // SDL reports errors as negative counts; they become 0, so a loop over the joysticks simply does
  // not run.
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
  // Folds -32768 into -32767 so that both directions reach equally far.
  return value < -32767 ? -32767 : value;
}

int host_joystick_button(host_joystick* joystick, int32_t index) {
  return SDL_JoystickGetButton(sdl(joystick), index) ? 1 : 0;
}

host_joystick* host_joystick_attach_virtual(int32_t axes, int32_t buttons) {
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (!host_joystick_init()) return nullptr;
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, 0);
  if (index < 0) return nullptr;
  SDL_Joystick* stick = SDL_JoystickOpen(index);
  // Without a handle the caller could never detach the device, so it is taken away here.
  if (!stick) SDL_JoystickDetachVirtual(index);
  return reinterpret_cast<host_joystick*>(stick);
}

int host_joystick_set_virtual_axis(host_joystick* joystick, int32_t axis, int32_t value) {
  if (!joystick) return 0;
  // Clamped before narrowing: 40000 becomes 32767, where a bare cast would wrap to -25536.
  const Sint16 v = static_cast<Sint16>(value < -32768 ? -32768 : value > 32767 ? 32767 : value);
  return SDL_JoystickSetVirtualAxis(sdl(joystick), axis, v) == 0 ? 1 : 0;
}

int host_joystick_set_virtual_button(host_joystick* joystick, int32_t button, int held) {
  if (!joystick) return 0;
  return SDL_JoystickSetVirtualButton(sdl(joystick), button, held ? SDL_PRESSED : SDL_RELEASED) == 0 ? 1 : 0;
}

void host_joystick_detach_virtual(host_joystick* joystick) {
  if (!joystick) return;
  // The id is read while the handle is still valid. Device indexes shift as joysticks come and go,
  // so the loop finds the device by this id.
  const SDL_JoystickID id = SDL_JoystickInstanceID(sdl(joystick));
  SDL_JoystickClose(sdl(joystick));
  for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == id) {
      SDL_JoystickDetachVirtual(i);
      break;
    }
}
