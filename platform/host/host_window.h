// The host's windows: video start, creation in a style, placement, fullscreen, visibility and the pointer.
#pragma once
#include <cstdint>

struct host_window;

// Window styles: a fixed frame (caption, no sizing), a sizable frame, or no frame at all.
enum host_window_style : int32_t { HOST_STYLE_FIXED = 0, HOST_STYLE_SIZABLE = 1, HOST_STYLE_POPUP = 2 };

// Starts the video system once per run; 1 when it is ready (later calls give the first call's answer).
int host_video_init();

// A hidden OpenGL-capable window of the given client size at the system's default place; null on failure
// (host_window_error tells why). The GL surface follows the last host_gl_request.
host_window* host_window_create(const char* title, int32_t width, int32_t height, host_window_style style);
void host_window_destroy(host_window* window);  // null does nothing
const char* host_window_error();                // the host's text for the last failure

uint32_t host_window_id(host_window* window);   // the number the window's events carry, never 0

void host_window_show(host_window* window);
void host_window_hide(host_window* window);
void host_window_minimize(host_window* window);
void host_window_raise(host_window* window);    // brings it to the foreground with the input focus
void host_window_set_style(host_window* window, host_window_style style);
void host_window_place(host_window* window, int32_t x, int32_t y, int32_t width, int32_t height);  // client size

// Fullscreen in the display mode set by host_display_set_mode, or back to a window on the desktop's own mode.
int host_window_enter_fullscreen(host_window* window);  // 1 on success
void host_window_leave_fullscreen(host_window* window);

// 1 when the window is shown and not minimised, so that something drawn in it can be seen.
int host_window_visible(host_window* window);

// The size of the window's drawable in pixels; 0 when the host cannot tell.
int host_window_drawable_size(host_window* window, int32_t* width, int32_t* height);

// The pointer's position relative to the top left corner of the window's client area (may lie outside it).
void host_window_cursor_position(host_window* window, int32_t* x, int32_t* y);

// Puts a private message (number and parameter) at the end of the window's event queue; 1 when queued.
int host_window_post(host_window* window, int32_t message, uint32_t parameter);
