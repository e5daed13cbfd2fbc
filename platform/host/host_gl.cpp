// The host's OpenGL contexts over SDL2, with the X visual standing for the pixel format.
#include "platform/host/host_gl.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace {

// The handle is an SDL_Window under another type, so the cast checks nothing.
SDL_Window* sdl(host_window* window) { return reinterpret_cast<SDL_Window*>(window); }

}  // namespace

// SDL reads these attributes when it creates a window and its context, so the call must come
// before both. The reset clears whatever an earlier request set.
void host_gl_set_request(const host_gl_request& r) {
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, r.red_bits);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, r.green_bits);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, r.blue_bits);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, r.alpha_bits);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, r.depth_bits);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, r.stencil_bits);
  // The total is split evenly over four channels, rounding down: 64 gives 16 each, 30 gives 7.
  int accumulation = r.accumulation_bits / 4;
  SDL_GL_SetAttribute(SDL_GL_ACCUM_RED_SIZE, accumulation);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_GREEN_SIZE, accumulation);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_BLUE_SIZE, accumulation);
  SDL_GL_SetAttribute(SDL_GL_ACCUM_ALPHA_SIZE, accumulation);
}

int32_t host_gl_pixel_format(host_window* window) {
  if (!window) return 0;
  SDL_SysWMinfo info;
  // SDL checks this version before filling info, and the query fails without it.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(sdl(window), &info)) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) || !attributes.visual) return 0;
    return static_cast<int32_t>(XVisualIDFromVisual(attributes.visual));
  }
#endif
  return 1;  // other window systems fix the surface at creation and give it no number
}

host_gl_context* host_gl_context_create(host_window* window) {
  SDL_GLContext context = SDL_GL_CreateContext(sdl(window));
  // A context that cannot be made current is deleted, so the caller gets either a current context
  // or null.
  if (context && SDL_GL_MakeCurrent(sdl(window), context) != 0) {
    SDL_GL_DeleteContext(context);
    context = nullptr;
  }
  return static_cast<host_gl_context*>(context);
}

void host_gl_context_delete(host_gl_context* context) {
  if (!context) return;
  // This releases whichever context is current on the calling thread, even if it is not the one
  // being deleted.
  SDL_GL_MakeCurrent(nullptr, nullptr);
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context));
}

int host_gl_swap(host_window* window) {
  SDL_GL_SwapWindow(sdl(window));
  // SDL's swap reports no result, so this is 1 in every case.
  return 1;
}

host_gl_proc host_gl_proc_address(const char* name) {
  // Some platforms return a non-null address even for unsupported functions, so check the
  // extension or version too.
  return reinterpret_cast<host_gl_proc>(SDL_GL_GetProcAddress(name));
}
