// The OpenGL window: creation with a context, frames, destruction.
#pragma once

struct quav_window;

// Deletes the context and closes the window.
void quav_gl_window_destroy(quav_window* window);
