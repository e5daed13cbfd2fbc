// The display-mode list, the choice of a fullscreen size and the switch of the display for it.
#include "platform/quav_display_modes.h"

#include <cstdlib>

#include "platform/host/host_window_modes.h"
#include "platform/quav_log.h"
#include "platform/quav_window.h"

namespace {

// Builds a list of distinct display modes, picks the closest one that holds a wanted size, and
// stores that size in the window before handing it to the host. Later requests get the same list,
// so callers must not free it and modes added since are not seen. Its end is an all-zero entry, on
// which the choice relies to stop.
quav_display_mode* mode_list = nullptr;  // built once, kept for the run

bool listed_depth(int32_t depth) { return depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32; }

// The desktop's size, or 640 x 480 when the system gives none; 1 when it gave one.
int desktop_size(int32_t* width, int32_t* height) {
  host_display_mode desktop;
  if (host_display_desktop_mode(&desktop)) {
    *width = desktop.width;
    *height = desktop.height;
    return 1;
  }
  *width = 640;
  *height = 480;
  return 0;
}

}  // namespace

const quav_display_mode* quav_display_modes() {
  if (mode_list) return mode_list;
  int32_t n = host_display_mode_count();
  // Room for the n host modes, the desktop's mode and the end entry, so n = 10 gives 12. The
  // zeroing by calloc makes whatever follows the last filled entry the end.
  auto* list = static_cast<quav_display_mode*>(std::calloc(static_cast<size_t>(n) + 2, sizeof(quav_display_mode)));
  if (!list) return nullptr;
  int32_t count = 0;
  host_display_mode m;
  if (host_display_desktop_mode(&m)) {
    if (listed_depth(m.depth)) {
      quav_log("Registry mode is %dx%dx%d@%dhz\n", m.width, m.height, m.depth, m.refresh);
      list[count++] = quav_display_mode{m.width, m.height, m.depth};
    } else {
      quav_log("Registry mode is %dx%dx%d@%dhz (ignored)\n", m.width, m.height, m.depth, m.refresh);
    }
  }
  for (int32_t i = 0; i < n && host_display_mode_at(i, &m); ++i) {
    if (!listed_depth(m.depth)) {
      quav_log("Found mode %dx%dx%d@%dhz (ignored)\n", m.width, m.height, m.depth, m.refresh);
      continue;
    }
    // Refresh rates are not kept, so 800x600x32 at 60 and at 75 Hz makes one entry. The desktop's
    // mode, entered first, is not repeated either.
    bool listed = false;
    for (int32_t k = 0; k < count && !listed; ++k)
      listed = list[k].width == m.width && list[k].height == m.height && list[k].depth == m.depth;
    if (listed) continue;
    list[count++] = quav_display_mode{m.width, m.height, m.depth};
    quav_log("Found mode %dx%dx%d@%dhz\n", m.width, m.height, m.depth, m.refresh);
  }
  mode_list = list;
  return mode_list;
}

void quav_display_mode_choose(const quav_display_mode* modes, int32_t desktop_width, int32_t desktop_height,
                              int32_t width, int32_t height, int32_t* chosen_width, int32_t* chosen_height) {
  *chosen_width = desktop_width;
  *chosen_height = desktop_height;
  if (width == 0 || height == 0 || !modes) return;
  int64_t best = -1;
  for (const quav_display_mode* m = modes; m->width || m->height || m->depth; ++m) {
    if (m->width < width || m->height < height) continue;
    // Extra width plus extra height: for 800 x 600, 1024 x 768 costs 224 + 168 = 392 and beats
    // 1280 x 720 at 480 + 120 = 600. On a tie the earlier entry stays.
    int64_t excess = static_cast<int64_t>(m->width - width) + (m->height - height);
    if (best < 0 || excess < best) {
      best = excess;
      *chosen_width = m->width;
      *chosen_height = m->height;
    }
  }
}

// The chosen size stays in the window even when the host refuses it and the result is 0.
int quav_set_fullscreen_mode(quav_window* window, int32_t width, int32_t height) {
  int32_t desktop_width, desktop_height;
  int have_desktop = desktop_size(&desktop_width, &desktop_height);
  quav_display_mode_choose(quav_display_modes(), desktop_width, desktop_height, width, height,
                           &window->fullscreen_width, &window->fullscreen_height);
  // Without have_desktop, the 640 x 480 fallback would pass for the desktop's real size. A zero
  // size asks for the desktop's mode even when that size is unknown.
  bool desktop = width == 0 || height == 0 ||
                 (have_desktop && window->fullscreen_width == desktop_width && window->fullscreen_height == desktop_height);
  return host_display_set_mode(window->handle, window->fullscreen_width, window->fullscreen_height, desktop);
}
