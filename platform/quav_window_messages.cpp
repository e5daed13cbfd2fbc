// The window procedure and the message pump: input into the ring, size and focus changes, mode switches.
#include "platform/quav_window_messages.h"

#include "platform/host/host_events.h"
#include "platform/host/host_window.h"
#include "platform/host/host_window_modes.h"
#include "platform/quav_display_modes.h"
#include "platform/quav_event.h"
#include "platform/quav_log.h"
#include "platform/quav_mutex.h"
#include "platform/quav_time.h"
#include "platform/quav_window.h"

namespace {

constexpr int32_t KEY_LEFT_ALT = 0x38;

// Keys with the left Alt are the system's: presses and that Alt never become events. A release of another key
// always does, so a key let go while Alt is held is not left down. The right Alt (AltGr) is an ordinary key.
bool key_is_event(const host_event& e) {
  if (e.code < 0) return false;
  if (e.system && (e.pressed || e.code == KEY_LEFT_ALT)) return false;
  return true;
}

// Input is stamped with when it happened, so what was done while a frame drew counts for that frame's ticks.
void push_stamped(quav_window* window, int32_t code, int pressed, const host_event& e) {
  int32_t seconds, microseconds;
  quav_stamp_from_milliseconds(e.milliseconds, &seconds, &microseconds);
  quav_window_push_event(window, code, pressed, seconds, microseconds);
}

void set_suspended(quav_window* window, int32_t value) {
  quav_mutex_lock(window->window_lock);
  window->suspended = value;
  quav_mutex_unlock(window->window_lock);
}

// Into fullscreen at the requested size, when the window may switch modes.
void switch_to_fullscreen(quav_window* window, int32_t width, int32_t height) {
  if (!(window->mode_flags & QUAV_MODE_MAY_SWITCH)) return;
  window->mode_flags &= static_cast<uint8_t>(~QUAV_MODE_FULLSCREEN);
  quav_set_fullscreen_mode(window, width, height);
  host_window_set_style(window->handle, HOST_STYLE_POPUP);
  host_window_show(window->handle);
  host_window_enter_fullscreen(window->handle);
  window->mode_flags |= QUAV_MODE_FULLSCREEN;
}

void go_fullscreen(quav_window* window, int32_t width, int32_t height) {
  set_suspended(window, 1);
  switch_to_fullscreen(window, width, height);
  window->mode_flags |= QUAV_MODE_FULLSCREEN;
  set_suspended(window, 0);
}

void go_windowed(quav_window* window, int32_t width, int32_t height) {
  set_suspended(window, 1);
  window->mode_flags &= static_cast<uint8_t>(~QUAV_MODE_FULLSCREEN);
  if (window->mode_flags & QUAV_MODE_MAY_SWITCH) {
    host_window_leave_fullscreen(window->handle);
    host_window_hide(window->handle);
    host_window_set_style(window->handle, HOST_STYLE_SIZABLE);
    if (width == 0 || height == 0) {
      host_display_mode desktop;
      width = height = 0;
      if (host_display_desktop_mode(&desktop)) {
        width = desktop.width;
        height = desktop.height;
      }
    }
    host_window_place(window->handle, 0, 0, width, height);
    host_window_show(window->handle);
  }
  set_suspended(window, 0);
}

// A fullscreen window gives the desktop its own mode back while it is not active, and takes its mode again.
void activation_changed(quav_window* window, int active) {
  if (!(window->mode_flags & QUAV_MODE_FULLSCREEN)) return;
  set_suspended(window, 1);
  if (active) {
    switch_to_fullscreen(window, window->fullscreen_width, window->fullscreen_height);
  } else {
    host_window_leave_fullscreen(window->handle);
    host_window_minimize(window->handle);
  }
  set_suspended(window, 0);
}

}  // namespace

int32_t quav_window_message_entries(const host_event& e) {
  switch (e.kind) {
    case HOST_EVENT_KEY: return key_is_event(e) ? 1 + (e.pressed && e.character ? 1 : 0) : 0;
    case HOST_EVENT_TEXT: return e.system ? 0 : e.text_length;
    case HOST_EVENT_MOUSE_BUTTON:
    case HOST_EVENT_CLOSE: return 1;
    default: return 0;
  }
}

void quav_window_message(quav_window* window, const host_event& e) {
  if (window->closing) return;
  switch (e.kind) {
    case HOST_EVENT_SIZE:
      if (window->gl) {
        quav_mutex_lock(window->window_lock);
        window->client_width = e.width;
        window->client_height = e.height;
        quav_mutex_unlock(window->window_lock);
      }
      quav_log("WM_SIZE message %dx%d\n", window->client_width, window->client_height);
      break;
    case HOST_EVENT_MOUSE_BUTTON:
      push_stamped(window, QUAV_MOUSE_LEFT + e.code, e.pressed, e);
      break;
    case HOST_EVENT_KEY:
      if (!key_is_event(e)) break;
      push_stamped(window, QUAV_KEY_BASE + e.code, e.pressed, e);
      if (e.pressed && e.character) push_stamped(window, e.character, 1, e);
      break;
    case HOST_EVENT_TEXT:
      if (e.system) break;
      for (int32_t i = 0; i < e.text_length; ++i) push_stamped(window, e.text[i], 1, e);
      break;
    case HOST_EVENT_CLOSE:
      push_stamped(window, QUAV_EVENT_CLOSE, 1, e);
      break;
    case HOST_EVENT_FOCUS:
      activation_changed(window, e.pressed);
      break;
    case HOST_EVENT_MESSAGE: {
      int32_t width = static_cast<int16_t>(e.parameter >> 16);
      int32_t height = static_cast<int32_t>(e.parameter & 0xffffu);
      if (e.code == QUAV_MESSAGE_GO_FULLSCREEN) go_fullscreen(window, width, height);
      if (e.code == QUAV_MESSAGE_GO_WINDOWED) go_windowed(window, width, height);
      break;
    }
    case HOST_EVENT_OTHER: break;
  }
}

void quav_pump_messages(quav_window* window) {
  if (!window || !window->handle) return;
  uint32_t own_id = host_window_id(window->handle);
  host_events_pump();
  host_event e;
  while (host_events_peek(&e)) {
    if (e.window_id != 0 && e.window_id != own_id) {
      host_events_drop();  // left over from a window closed before (the game has one window at a time)
      continue;
    }
    // Input moves into the ring only while it fits: the rest waits in the host's queue, in order.
    if (quav_window_message_entries(e) > quav_window_event_room(window)) break;
    host_events_drop();
    quav_window_message(window, e);
  }
}
