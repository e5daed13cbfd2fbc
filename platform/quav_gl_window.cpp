// The OpenGL window over the platform window.
#include "platform/quav_gl_window.h"

void quav_gl_window_destroy(quav_window*) {}
