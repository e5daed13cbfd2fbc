// Window creation, opening, release and closing, and the mode requests that the window's messages carry out.
#include "platform/quav_window.h"

#include <cstdlib>
#include <cstring>

#include "platform/host/host_window.h"
#include "platform/host/host_window_modes.h"
#include "platform/quav_control_alias.h"
#include "platform/quav_display_modes.h"
#include "platform/quav_input_device.h"
#include "platform/quav_input_device_controller.h"
#include "platform/quav_input_device_cursor.h"
#include "platform/quav_log.h"
#include "platform/quav_mutex.h"
#include "platform/quav_options.h"

namespace {

// Builds a window record in stages and releases it through one routine. quav_window_create_common
// allocates the record, quav_window_open adds the host window and two locks, and the input devices
// then gather axis names that finish_axis_names turns into the final list. quav_window_destroy
// serves both a failed open and quav_window_close; its callers free the record itself afterwards.
// A later mode change is only posted to the window as a message.
const char* no_axis_names[] = {nullptr};  // the list of a window whose own list could not be made

// Opens the host window for the record on the calling thread; 1 on success.
int quav_window_open(quav_window* window) {
  if (!host_video_init()) {
    quav_error("Can't register window class\n");
    return 0;
  }
  bool may_switch = window->mode_flags & QUAV_MODE_MAY_SWITCH;
  bool fullscreen = window->mode_flags & QUAV_MODE_FULLSCREEN;
  // A window that may not switch modes gets the fixed style even when full screen was asked for.
  host_window_style style = !may_switch ? HOST_STYLE_FIXED : fullscreen ? HOST_STYLE_POPUP : HOST_STYLE_SIZABLE;
  // One zero replaces both sizes: 800 x 0 on a 1920 x 1080 desktop opens at 1920 x 1080, or at 640
  // x 480 when the desktop mode is unknown.
  if (window->client_width == 0 || window->client_height == 0) {
    host_display_mode desktop;
    bool have = host_display_desktop_mode(&desktop);
    window->client_width = have ? desktop.width : 640;
    window->client_height = have ? desktop.height : 480;
  }
  quav_log("Creating window\n");
  window->handle = host_window_create(window->title, window->client_width, window->client_height, style);
  if (!window->handle) {
    quav_log("%s\n", host_window_error());
    quav_error("Can't create window!\n");
    return 0;
  }
  window->window_lock = quav_mutex_create();
  // Returning here leaves the host window and any first lock in the record; the caller hands it to
  // quav_window_destroy.
  if (!window->window_lock) return 0;
  window->event_lock = quav_mutex_create();
  if (!window->event_lock) return 0;
  if (fullscreen) {
    // The flag stays off while the mode is set and the window shown, and returns once the host has
    // entered full screen; the local fullscreen remembers the request.
    window->mode_flags &= static_cast<uint8_t>(~QUAV_MODE_FULLSCREEN);
    quav_set_fullscreen_mode(window, window->client_width, window->client_height);
    host_window_show(window->handle);
    host_window_enter_fullscreen(window->handle);
    window->mode_flags |= QUAV_MODE_FULLSCREEN;
  } else {
    host_window_show(window->handle);
  }
  host_window_raise(window->handle);
  return 1;
}

// Releases what the record holds, on the window's thread.
void quav_window_destroy(quav_window* window) {
  // Both locks are gone before quav_devices_close runs, so nothing called from there may rely on
  // them.
  quav_mutex_close(window->window_lock);
  quav_mutex_close(window->event_lock);
  window->window_lock = window->event_lock = nullptr;
  // The fallback list is static storage and must not reach free.
  if (window->axis_names != no_axis_names) std::free(window->axis_names);
  window->axis_names = nullptr;
  std::free(window->axis_names_building.data);
  window->axis_names_building = growable_array{};
  if (window->devices) {
    quav_log("Closing input devices\n");
    quav_devices_close(window);
  }
  quav_log("Destroying window\n");
  if (window->handle) {
    if (window->mode_flags & QUAV_MODE_FULLSCREEN) host_window_leave_fullscreen(window->handle);
    host_window_destroy(window->handle);
    window->handle = nullptr;
  }
  quav_log("Window shutdown complete\n");
}

// The axis names gathered by the devices, null-terminated and cut to their used size.
void finish_axis_names(quav_window* window) {
  growable_array& names = window->axis_names_building;
  // The null entry ends the list and is included in names.count. If it cannot be added, the
  // gathered names are dropped for the static empty list, so readers still find a terminator.
  if (!quav_array_append(&names, nullptr)) {
    std::free(names.data);
    window->axis_names = no_axis_names;
  } else {
    // When realloc fails the old block remains valid and is kept at its larger size.
    void* shrunk = std::realloc(names.data, sizeof(const char*) * static_cast<size_t>(names.count));
    window->axis_names = static_cast<const char**>(shrunk ? shrunk : names.data);
  }
  // axis_names owns the block now; leaving the pointer here would make quav_window_destroy free it
  // twice.
  names = growable_array{};
}

}  // namespace

quav_window* quav_window_create_common(const char* title, int32_t width, int32_t height, int32_t flags) {
  if (!title) title = "";
  size_t title_length = std::strlen(title);
  // Zeroed memory lets quav_window_destroy treat whatever was never made as null. The extra bytes
  // hold the title and its terminator.
  auto* window = static_cast<quav_window*>(std::calloc(1, sizeof(quav_window) + title_length + 1));
  quav_display_modes();
  // The option is read and logged by the first window only; later ones skip this block.
  static bool options_read = false;
  static bool threaded = false;
  if (!options_read) {
    options_read = true;
    threaded = quav_option_bool("threaded", 0);
    quav_log("Options:\n");
    quav_log("%10s [%s]\n", "threaded:", threaded ? "on" : "off");
    // The host's window events belong to the thread that started video, so they run on the game thread.
    if (threaded) quav_log("No message processing thread: window messages run on the calling thread\n");
  }
  if (!window) return nullptr;

  window->client_width = width;
  window->client_height = height;
  window->colour_bits = flags & QUAV_COLOUR_BITS;
  // window + 1 is the first byte behind the record, so the title lives and is freed with it and
  // the caller's string need not outlast this call.
  char* title_copy = reinterpret_cast<char*>(window + 1);
  std::memcpy(title_copy, title, title_length + 1);
  window->title = title_copy;
  if (!(flags & QUAV_FIXED_MODE)) window->mode_flags |= QUAV_MODE_MAY_SWITCH;
  if (flags & QUAV_FULLSCREEN) window->mode_flags |= QUAV_MODE_FULLSCREEN;

  if (!quav_window_open(window)) {
    quav_window_destroy(window);
    std::free(window);
    return nullptr;
  }

  // Must precede the device setup, which appends to this array; its elements are string pointers.
  window->axis_names_building = growable_array{nullptr, 0, 0, static_cast<int32_t>(sizeof(const char*))};
  quav_dinput_init(window);
  quav_cursor_device_init(window);
  finish_axis_names(window);

  quav_alias_add("cursor-left", "Mouse Left");
  quav_alias_add("cursor-middle", "Mouse Middle");
  quav_alias_add("cursor-right", "Mouse Right");
  return window;
}

void quav_window_close(quav_window* window) {
  if (!window) return;
  // Set before the teardown, so code running during it can see that the window is closing.
  window->closing = 1;
  quav_window_destroy(window);
  std::free(window);
}

// The result tells whether the request was posted, not whether the mode has changed.
int quav_window_set_mode(quav_window* window, int32_t width, int32_t height, int32_t flags) {
  if (!window || !window->handle) return 0;
  // Width goes in the high 16 bits and height in the low: 640 x 480 becomes 0x028001E0. Higher
  // bits of either size are cut off.
  uint32_t parameter = (static_cast<uint32_t>(width & 0xffff) << 16) | static_cast<uint32_t>(height & 0xffff);
  int32_t message = (flags & QUAV_FULLSCREEN) ? QUAV_MESSAGE_GO_FULLSCREEN : QUAV_MESSAGE_GO_WINDOWED;
  return host_window_post(window->handle, message, parameter);
}
