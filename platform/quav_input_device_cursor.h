// The "cursor" device: two axes giving the pointer's position in the window's client area, in pixels.
#pragma once

struct quav_window;

// Adds the cursor device to the window and the aliases "cursor-x" and "cursor-y"; 0 when memory runs out.
int quav_cursor_device_init(quav_window* window);
