// The OpenGL window over the platform window: the surface request, the context and the frame bracket.
#include "platform/quav_gl_window.h"

#include <cstdlib>

#include "platform/host/host_gl.h"
#include "platform/host/host_window.h"
#include "platform/quav_log.h"
#include "platform/quav_mutex.h"

namespace {

// Builds an OpenGL window in a fixed order: surface request, platform window, record, pixel
// format, context. Once the record is attached, every failure goes through quav_gl_window_destroy,
// which copes with a missing context. Drawing happens between quav_frame_begin and quav_frame_end,
// and the window lock is held from one to the other.
host_gl_request host_request_of(const quav_pixel_format_request& r) {
  host_gl_request h{};
  bool low_colour = r.colour_bits <= 16;
  h.red_bits = low_colour ? 5 : 8;
  h.green_bits = low_colour ? 6 : 8;
  h.blue_bits = low_colour ? 5 : 8;
  h.alpha_bits = r.alpha_bits;
  h.depth_bits = r.depth_bits;
  h.stencil_bits = r.stencil_bits;
  h.accumulation_bits = r.accumulation_bits;
  return h;
}

}  // namespace

quav_window* quav_gl_window_create(const char* title, int32_t width, int32_t height, int32_t flags, int32_t alpha_bits,
                                   int32_t depth_bits, int32_t stencil_bits, int32_t accumulation_bits) {
  int32_t colour_bits = flags & QUAV_COLOUR_BITS;
  // Colour bits leave out alpha, which is asked for separately, so 32 becomes 24, three channels
  // of 8.
  quav_pixel_format_request request{colour_bits == 32 ? 24 : colour_bits, alpha_bits, accumulation_bits, depth_bits,
                                    stencil_bits};
  // The system fixes a window's surface when it makes the window, so the request goes in first.
  host_gl_set_request(host_request_of(request));
  quav_window* window = quav_window_create_common(title, width, height, flags);
  if (!window) return nullptr;
  auto* gl = static_cast<quav_gl_record*>(std::calloc(1, sizeof(quav_gl_record)));
  // No record is attached yet, so closing the platform window is all there is to undo.
  if (!gl) {
    quav_window_close(window);
    return nullptr;
  }
  window->gl = gl;
  gl->request = request;

  quav_log("Choosing pixel format\n");
  gl->pixel_format = host_gl_pixel_format(window->handle);
  if (!gl->pixel_format) {
    quav_log("No suitable pixel formats found\n");
    quav_gl_window_destroy(window);
    return nullptr;
  }
  quav_log("Setting pixel format %d\n", gl->pixel_format);
  quav_log("Creating OpenGL context\n");
  gl->context = host_gl_context_create(window->handle);
  if (!gl->context) {
    quav_log("Couldn't create OpenGL context\n");
    quav_gl_window_destroy(window);
    return nullptr;
  }
  return window;
}

void quav_gl_window_destroy(quav_window* window) {
  if (!window) return;
  if (quav_gl_record* gl = window->gl) {
    if (gl->context) {
      quav_log("Deleting OpenGL context\n");
      // The context goes before the window it was made for.
      host_gl_context_delete(gl->context);
    }
    std::free(gl);
    window->gl = nullptr;
  }
  quav_window_close(window);
}

quav_frame_surface* quav_frame_begin(quav_window* window) {
  if (!window || !window->gl || !window->handle) return nullptr;
  // Messages run before the lock is taken, and visibility is tested after them because they may
  // change it.
  quav_pump_messages(window);
  if (!host_window_visible(window->handle)) return nullptr;
  quav_mutex_lock(window->window_lock);
  // Tested under the lock, which must be given back here: the caller gets null and will not call
  // quav_frame_end.
  if (window->suspended) {
    quav_mutex_unlock(window->window_lock);
    return nullptr;
  }
  // The client size is the fallback; the drawable size replaces it when the host can tell, as the
  // two may differ in pixels.
  window->surface = quav_frame_surface{nullptr, window->client_width, window->client_height, 0};
  int32_t w, h;
  if (host_window_drawable_size(window->handle, &w, &h)) {
    window->surface.width = w;
    window->surface.height = h;
  }
  return &window->surface;
}

int quav_frame_end(quav_window* window) {
  if (!window || !window->gl || !window->handle) return 0;
  int swapped = host_gl_swap(window->handle);
  // Released whatever the swap returned, or the next taker of the lock would wait forever.
  quav_mutex_unlock(window->window_lock);
  return swapped;
}

quav_gl_proc quav_gl_proc_address(const char* name) { return host_gl_proc_address(name); }
