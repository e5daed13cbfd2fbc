// Controller devices: set-up with names, ids and axis names, and polling of their axes and buttons.
#include "platform/quav_input_device_controller.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host/host_events.h"
#include "platform/host/host_joystick.h"
#include "platform/growable_array.h"
#include "platform/quav_control_alias.h"
#include "platform/quav_event.h"
#include "platform/quav_input_device.h"
#include "platform/quav_intern.h"
#include "platform/quav_log.h"
#include "platform/quav_options.h"
#include "platform/quav_time.h"
#include "platform/quav_window.h"

namespace {

constexpr int32_t MAX_AXES = 100;
constexpr int32_t NAME_SUFFIX_ROOM = 16;     // "#%d" behind the cleaned instance name
constexpr uint8_t DEVICE_RELATIVE = 1;       // axes report motion, summed until read
constexpr int32_t MOUSE_AXES = 3;            // x, y, wheel
constexpr int32_t MOUSE_BUTTONS = 5;         // left, right, middle, two side buttons

struct controller_device {
  quav_input_device device;   // naming part and operations; first, so the two convert
  host_joystick* joystick;    // the open joystick; null for the system mouse
  int32_t* axis_values;       // axis_count values: -32767..32767, or motion since the last read when relative
  uint8_t* button_states;     // button_count bytes behind the axis values, 0 released, 1 held
  uint8_t flags;              // DEVICE_RELATIVE
  char* name_text;            // the name's characters, behind the record, with room for a suffix
};

controller_device* controller(quav_input_device* d) { return reinterpret_cast<controller_device*>(d); }

int controller_enable_buttons(quav_input_device*) { return 1; }
int controller_open(quav_input_device*) { return 1; }
void controller_close(quav_input_device*) {}  // the host keeps the joystick open until the device goes

// Takes new axis values and turns every changed button into an event. A change that finds the ring full is
// left for the next poll, so no release is ever lost.
void controller_poll(quav_input_device* d) {
  controller_device* c = controller(d);
  uint32_t mouse_held = 0;
  if (c->joystick) {
    host_joystick_update();
    for (int32_t i = 0; i < d->axis_count; ++i) c->axis_values[i] = host_joystick_axis(c->joystick, i);
  } else {
    int32_t dx, dy, wheel;
    host_mouse_take_motion(&dx, &dy, &wheel);
    c->axis_values[0] += dx;
    c->axis_values[1] += dy;
    c->axis_values[2] += wheel;
    mouse_held = host_mouse_buttons();
  }
  for (int32_t j = 0; j < d->button_count; ++j) {
    uint8_t held = c->joystick ? static_cast<uint8_t>(host_joystick_button(c->joystick, j))
                               : static_cast<uint8_t>((mouse_held >> j) & 1u);
    if (held == c->button_states[j]) continue;
    if (quav_window_event_room(d->window) <= 0) break;
    int32_t seconds, microseconds;
    quav_time(&seconds, &microseconds);
    quav_window_push_event(d->window, d->id + j, held, seconds, microseconds);
    c->button_states[j] = held;
  }
}

int32_t controller_read_axis(quav_input_device* d, int32_t index) {
  controller_device* c = controller(d);
  controller_poll(d);
  int32_t value = c->axis_values[index];
  if (c->flags & DEVICE_RELATIVE) c->axis_values[index] = 0;
  return value;
}

void controller_destroy(quav_input_device* d) {
  controller_device* c = controller(d);
  quav_log("Killing %s\n", d->name);
  std::free(c->axis_values);
  host_joystick_close(c->joystick);
  std::free(c);
}

// The name without blanks and dots, numbered "#2", "#3", ... while another device has it.
void make_name(quav_window* window, controller_device* c, const char* instance) {
  char* out = c->name_text;
  for (const char* p = instance; *p; ++p)
    if (*p != ' ' && *p != '.') *out++ = *p;
  *out = '\0';
  size_t length = static_cast<size_t>(out - c->name_text);
  for (int32_t n = 2; quav_device_find(window, c->name_text); ++n)
    std::snprintf(c->name_text + length, NAME_SUFFIX_ROOM, "#%d", n);
  c->device.name = c->name_text;
}

// Adds the name to the window's axis names unless it is there already.
void add_axis_name(quav_window* window, const char* name) {
  const growable_array& names = window->axis_names_building;
  for (int32_t i = 0; i < names.count; ++i)
    if (std::strcmp(static_cast<const char**>(names.data)[i], name) == 0) return;
  quav_array_append(&window->axis_names_building, &name);
}

// Sets up one device; joystick_index -1 is the system mouse. 0 only when the record itself cannot be had,
// which ends the roll call; any other failure leaves the device out.
int device_add(quav_window* window, int32_t joystick_index, const char* instance, const char* product) {
  size_t name_room = std::strlen(instance) + NAME_SUFFIX_ROOM;
  auto* c = static_cast<controller_device*>(std::calloc(1, sizeof(controller_device) + name_room));
  if (!c) {
    quav_log("Out of memory\n");
    return 0;
  }
  c->name_text = reinterpret_cast<char*>(c + 1);
  quav_input_device* d = &c->device;
  quav_log("%s (%s)\n", instance, product);
  d->window = window;
  make_name(window, c, instance);
  d->id = quav_device_id(window, d->name);
  d->enable_buttons = controller_enable_buttons;
  d->open = controller_open;
  d->close = controller_close;
  d->read_axis = controller_read_axis;
  d->poll = controller_poll;
  d->destroy = controller_destroy;

  auto fail = [&](const char* line) {
    quav_log("%s", line);
    host_joystick_close(c->joystick);
    std::free(c->axis_values);
    std::free(c);
    return 1;
  };
  if (joystick_index >= 0) {
    c->joystick = host_joystick_open(joystick_index);
    if (!c->joystick) {
      quav_log("Can't create \"%s\"\n", d->name);
      std::free(c);
      return 1;
    }
    d->axis_count = host_joystick_axis_count(c->joystick);
    d->button_count = host_joystick_button_count(c->joystick);
  } else {
    d->axis_count = MOUSE_AXES;
    d->button_count = MOUSE_BUTTONS;
    c->flags = DEVICE_RELATIVE;
    int32_t dx, dy, wheel;
    host_mouse_take_motion(&dx, &dy, &wheel);  // motion from before the device existed is not its own
  }
  if (d->axis_count == 0 && d->button_count == 0) return fail("Ignoring Dunsel device\n");
  quav_log("%d axes, %d keys\n", d->axis_count, d->button_count);
  if (d->axis_count > MAX_AXES) {
    quav_log("Wow! This thing has a lot of axes!\nThe first ignored axis is called \"Axis %d\"\n", MAX_AXES);
    d->axis_count = MAX_AXES;
  }
  if (d->button_count > QUAV_MAX_DEVICE_BUTTONS) {
    quav_log("Wow! This thing has a lot of buttons!\nThe first ignored button is called \"Button %d\"\n",
             QUAV_MAX_DEVICE_BUTTONS);
    d->button_count = QUAV_MAX_DEVICE_BUTTONS;
  }
  bool relative = (c->flags & DEVICE_RELATIVE) != 0;
  for (int32_t i = 0; i < d->axis_count; ++i) quav_log("axis %d is %s\n", i, relative ? "relative" : "absolute");

  size_t values_bytes = sizeof(int32_t) * static_cast<size_t>(d->axis_count);
  c->axis_values = static_cast<int32_t*>(std::calloc(1, values_bytes + static_cast<size_t>(d->button_count) + 1));
  if (!c->axis_values) return fail("Out of memory\n");
  c->button_states = reinterpret_cast<uint8_t*>(c->axis_values) + values_bytes;

  if (!relative) {
    for (int32_t j = 0; j < d->axis_count; ++j) {
      char name[256];
      std::snprintf(name, sizeof name, "%.200s axis %d", d->name, j);
      quav_log("Adding axis \"%s\"\n", name);
      if (const char* interned = quav_intern(name)) add_axis_name(window, interned);
    }
  }
  d->next = window->devices;
  window->devices = d;
  return 1;
}

struct alias_row {
  const char* alias;
  const char* target;
};

constexpr alias_row default_aliases[] = {
    {"mouse-x", "Mouse.axis[0]"},        {"mouse-y", "Mouse.axis[1]"},        {"mouse-left", "Mouse.key[0]"},
    {"mouse-right", "Mouse.key[1]"},     {"mouse-middle", "Mouse.key[2]"},    {"joystick-a-x", "Joystick1.axis[0]"},
    {"joystick-a-y", "Joystick1.axis[1]"}, {"joystick-a-1", "Joystick1.key[0]"}, {"joystick-a-2", "Joystick1.key[1]"},
    {"joystick-b-x", "Joystick2.axis[0]"}, {"joystick-b-y", "Joystick2.axis[1]"}, {"joystick-b-1", "Joystick2.key[0]"},
    {"joystick-b-2", "Joystick2.key[1]"},
};

}  // namespace

int quav_dinput_init(quav_window* window) {
  if (!quav_option_bool("dinput", 1)) {
    quav_log("DirectInput disabled\n");
    return 0;
  }
  if (!host_joystick_init()) {
    quav_log("Can't open direct input library\n");
    return 0;
  }
  quav_log("DirectInput roll call...\n");
  bool going = true;
  if (!quav_option_bool("dinputsticksonly", 1)) going = device_add(window, -1, "Mouse", "Mouse");
  for (int32_t i = 0; going && i < host_joystick_count(); ++i) {
    char instance[32];
    std::snprintf(instance, sizeof instance, "Joystick %d", i + 1);
    going = device_add(window, i, instance, host_joystick_product(i));
  }
  quav_log("End of DirectInput roll call\n");
  for (const alias_row& a : default_aliases) quav_alias_add(a.alias, a.target);
  return 1;
}
