// The host's event queue over SDL2's: each SDL event read as one window message, taken only when asked.
#include "platform/host/host_events.h"

#include <SDL.h>

#include <cstring>

#include "platform/host/host_clock.h"

namespace {

constexpr uint32_t MAX_EVENT_AGE_MS = 600000;  // an older stamp (or one past now, which wraps) is not believed

Uint32 private_message_type = static_cast<Uint32>(-1);  // the registered SDL event type of private messages
int32_t motion_x = 0, motion_y = 0, motion_wheel = 0;    // mouse motion taken from the queue since the last take
uint32_t mouse_buttons = 0;                              // buttons held, as the taken events tell
uint32_t pump_host_ms = 0, pump_sdl_ms = 0;            // both clocks as read by the last pump
uint32_t last_taken_ms = 0;                              // stamp of the last event taken from the queue
uint32_t peeked_ms = 0;                                  // stamp given to the event last looked at
uint32_t left_alt_held = 0;                              // 1 while the left Alt is held, as the taken events tell

// The control character a key types: Backspace, Tab, Enter (both of them) and Esc.
int32_t typed_character(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_BACKSPACE: return 8;
    case SDL_SCANCODE_TAB: return 9;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return 13;
    case SDL_SCANCODE_ESCAPE: return 27;
    default: return 0;
  }
}

// UTF-8 text to ISO 8859-1: code points up to 0xff are kept, control characters and everything else left out.
int32_t latin1_from_utf8(const char* utf8, uint8_t* out, int32_t room) {
  int32_t n = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p && n < room) {
    uint32_t c = *p++;
    if (c >= 0x80) {
      int follow = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
      c &= 0x3fu >> follow;
      for (; follow > 0 && (*p & 0xc0) == 0x80; --follow) c = (c << 6) | (*p++ & 0x3fu);
      if (follow > 0) continue;  // cut short: not a character
    }
    if (c >= 0x20 && c != 0x7f && !(c >= 0x80 && c < 0xa0) && c <= 0xff) out[n++] = static_cast<uint8_t>(c);
  }
  return n;
}

uint32_t button_bit(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return 1u;
    case SDL_BUTTON_RIGHT: return 2u;
    case SDL_BUTTON_MIDDLE: return 4u;
    case SDL_BUTTON_X1: return 8u;
    case SDL_BUTTON_X2: return 16u;
    default: return 0;
  }
}

// When the event happened on the host clock: SDL stamps it (in its own milliseconds) as it enters the queue, and
// the offset between the two clocks, read once per pump, carries that over. A stamp from the future or none at
// all reads as the pump's time. Stamps never run backwards in queue order, so the ring keeps the events' order
// when the two clocks' milliseconds tick apart.
uint32_t event_milliseconds(const SDL_Event& e) {
  uint32_t stamp = pump_host_ms;
  uint32_t age = static_cast<uint32_t>(pump_sdl_ms - e.common.timestamp);
  if (e.common.timestamp != 0 && age <= MAX_EVENT_AGE_MS) stamp = pump_host_ms - age;
  if (static_cast<int32_t>(stamp - last_taken_ms) < 0) stamp = last_taken_ms;
  return stamp;
}

void translate(const SDL_Event& e, host_event* out) {
  std::memset(out, 0, sizeof *out);
  out->kind = HOST_EVENT_OTHER;
  out->milliseconds = event_milliseconds(e);
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      SDL_Scancode scancode = e.key.keysym.scancode;
      out->kind = HOST_EVENT_KEY;
      out->window_id = e.key.windowID;
      out->code = host_scancode_to_key(scancode);
      out->pressed = e.type == SDL_KEYDOWN;
      // Only the left Alt is the system's: the right one is AltGr on most layouts, which types "@ { } [ ] \ | ~".
      out->system = (e.key.keysym.mod & KMOD_LALT) || left_alt_held || scancode == SDL_SCANCODE_LALT;
      out->character = out->pressed ? typed_character(scancode) : 0;
      break;
    }
    case SDL_TEXTINPUT:
      out->kind = HOST_EVENT_TEXT;
      out->window_id = e.text.windowID;
      out->text_length = latin1_from_utf8(e.text.text, out->text, static_cast<int32_t>(sizeof out->text));
      out->system = left_alt_held;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int32_t code = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_MIDDLE ? 1
                   : e.button.button == SDL_BUTTON_RIGHT ? 2 : -1;
      if (code < 0) break;
      out->kind = HOST_EVENT_MOUSE_BUTTON;
      out->window_id = e.button.windowID;
      out->code = code;
      out->pressed = e.type == SDL_MOUSEBUTTONDOWN;
      break;
    }
    case SDL_QUIT:
      out->kind = HOST_EVENT_CLOSE;
      break;
    case SDL_WINDOWEVENT:
      out->window_id = e.window.windowID;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: out->kind = HOST_EVENT_CLOSE; break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          out->kind = HOST_EVENT_SIZE;
          out->width = e.window.data1;
          out->height = e.window.data2;
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
          out->kind = HOST_EVENT_FOCUS;
          out->pressed = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
          break;
        default: break;
      }
      break;
    default:
      if (e.type == private_message_type) {
        out->kind = HOST_EVENT_MESSAGE;
        out->window_id = e.user.windowID;
        out->code = e.user.code;
        out->parameter = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(e.user.data1));
      }
      break;
  }
}

// What an event tells of the mouse and the left Alt as it leaves the queue.
void note_state(const SDL_Event& e) {
  if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
    if (e.key.keysym.scancode == SDL_SCANCODE_LALT) left_alt_held = e.type == SDL_KEYDOWN;
  } else if (e.type == SDL_MOUSEMOTION) {
    motion_x += e.motion.xrel;
    motion_y += e.motion.yrel;
  } else if (e.type == SDL_MOUSEWHEEL) {
    motion_wheel += e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
  } else if (e.type == SDL_MOUSEBUTTONDOWN) {
    mouse_buttons |= button_bit(e.button.button);
  } else if (e.type == SDL_MOUSEBUTTONUP) {
    mouse_buttons &= ~button_bit(e.button.button);
  }
}

}  // namespace

void host_events_init() {
  if (private_message_type == static_cast<Uint32>(-1)) private_message_type = SDL_RegisterEvents(1);
  // Dropped files carry text that whoever takes them must free; the game takes none.
  SDL_EventState(SDL_DROPFILE, SDL_DISABLE);
  SDL_EventState(SDL_DROPTEXT, SDL_DISABLE);
}

void host_events_pump() {
  SDL_PumpEvents();
  pump_host_ms = host_milliseconds();
  pump_sdl_ms = SDL_GetTicks();
}

int host_events_peek(host_event* event) {
  SDL_Event e;
  if (SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) return 0;
  translate(e, event);
  peeked_ms = event->milliseconds;
  return 1;
}

void host_events_drop() {
  SDL_Event e;
  if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) != 1) return;
  note_state(e);
  last_taken_ms = peeked_ms;
}

int host_events_post(uint32_t window_id, int32_t message, uint32_t parameter) {
  if (private_message_type == static_cast<Uint32>(-1)) return 0;
  SDL_Event e;
  SDL_zero(e);
  e.type = private_message_type;
  e.user.windowID = window_id;
  e.user.code = message;
  e.user.data1 = reinterpret_cast<void*>(static_cast<uintptr_t>(parameter));
  return SDL_PushEvent(&e) == 1;
}

void host_mouse_take_motion(int32_t* dx, int32_t* dy, int32_t* wheel) {
  *dx = motion_x;
  *dy = motion_y;
  *wheel = motion_wheel;
  motion_x = motion_y = motion_wheel = 0;
}

uint32_t host_mouse_buttons() { return mouse_buttons; }
