// Allocation that never returns null, and the out-of-memory stop that ends the run.
#include "base/xmalloc.h"

#include <cstdlib>

#include "platform/quav_audio.h"
#include "platform/quav_gl_window.h"
#include "platform/quav_message_box.h"
#include "shell/shell_services.h"

// Requests pass through a replaceable allocator, and a null result leads to a stop that does not
// return, so callers need no null check.
void* (*xmalloc_allocator)(size_t bytes) = std::malloc;

void* xmalloc(size_t bytes) {
  // Zero bytes become 1, since malloc(0) may return null, which would look like exhaustion.
  void* p = xmalloc_allocator(bytes ? bytes : 1);
  if (!p) out_of_memory_stop();
  return p;
}

void out_of_memory_stop() {
  if (audio_device) {
    quav_audio_device* device = audio_device;
    // Cleared before the close, so nothing finds a closing device through the global.
    audio_device = nullptr;
    quav_audio_close(device);
  }
  if (main_window) {
    quav_window* window = main_window;
    main_window = nullptr;
    quav_gl_window_destroy(window);
  }
  quav_message_box("Error", "Out of virtual memory");
  std::exit(1);
}
