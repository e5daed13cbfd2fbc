// The event getters over the window's ring: messages first, then the ring, then the devices and the ring again.
#include "platform/quav_event.h"

#include "platform/quav_event_ring.h"
#include "platform/quav_input_device.h"
#include "platform/quav_mutex.h"
#include "platform/quav_window.h"

namespace {

// Carries what the three getters differ in, a time limit or places for the stamp, through one
// shared path. next_event runs the window's messages, tries the ring, and polls the devices for a
// second try only when the first gave nothing. The event lock is held for single ring operations,
// not across the pump or the poll, because polled devices push through quav_window_push_event,
// which takes it itself.
struct pop_request {
  bool limited;
  int32_t limit_seconds, limit_microseconds;
  int32_t* seconds;
  int32_t* microseconds;
};

int pop_locked(quav_window* window, int32_t* code, int* pressed, const pop_request& r) {
  quav_mutex_lock(window->event_lock);
  int got = r.limited ? quav_event_pop_before(&window->events, code, pressed, r.limit_seconds, r.limit_microseconds)
                      : quav_event_pop(&window->events, code, pressed, r.seconds, r.microseconds);
  quav_mutex_unlock(window->event_lock);
  return got;
}

int next_event(quav_window* window, int32_t* code, int* pressed, const pop_request& r) {
  if (!window) return 0;
  quav_pump_messages(window);
  // With a limit, this also fails when the ring holds only later events, so the devices are polled
  // then too.
  if (pop_locked(window, code, pressed, r)) return 1;
  quav_devices_poll(window->devices);
  return pop_locked(window, code, pressed, r);
}

}  // namespace

void quav_window_push_event(quav_window* window, int32_t code, int pressed, int32_t seconds, int32_t microseconds) {
  quav_mutex_lock(window->event_lock);
  quav_event_push(&window->events, code, pressed, seconds, microseconds);
  quav_mutex_unlock(window->event_lock);
}

// The answer can be outdated once the lock is released. controller_poll asks before it pushes,
// since a push into a full ring is dropped without a sign.
int32_t quav_window_event_room(quav_window* window) {
  quav_mutex_lock(window->event_lock);
  int32_t room = quav_event_room(&window->events);
  quav_mutex_unlock(window->event_lock);
  return room;
}

int quav_event_next_before(quav_window* window, int32_t* code, int* pressed, int32_t limit_seconds,
                           int32_t limit_microseconds) {
  return next_event(window, code, pressed, pop_request{true, limit_seconds, limit_microseconds, nullptr, nullptr});
}

int quav_event_next_timed(quav_window* window, int32_t* code, int* pressed, int32_t* seconds, int32_t* microseconds) {
  return next_event(window, code, pressed, pop_request{false, 0, 0, seconds, microseconds});
}

int quav_event_next(quav_window* window, int32_t* code, int* pressed) {
  return next_event(window, code, pressed, pop_request{false, 0, 0, nullptr, nullptr});
}
