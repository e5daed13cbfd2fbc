// Storage of the toolkit's globals that lower floors read, and the do-nothing drawing doors.
#include "shell/ui_services.h"

int32_t mouse_position[2] = {0, 0};
int32_t window_size[2] = {0, 0};

namespace {
void no_lines(int32_t) {}
void no_end() {}
void no_rect(float, float, float, float, float, float, float, float) {}
}  // namespace

void (*ui_begin_lines)(int32_t lines) = no_lines;
void (*ui_end)() = no_end;
void (*ui_fill_rect)(float red, float green, float blue, float alpha, float x0, float y0, float x1, float y1) = no_rect;
