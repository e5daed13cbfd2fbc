// The host's modal message box over SDL.
#include "platform/host/host_message_box.h"

#include <SDL.h>
#include <cstdlib>

// Reads display variables by content, so one set to an empty string counts as absent; the box has
// no parent window.
int host_display_available() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

void host_message_box(const char* title, const char* text) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
}
