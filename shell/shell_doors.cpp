// The doors of the later rooms with their do-nothing defaults.
#include "shell/shell_doors.h"

#include "shell/settings.h"

// Holds the shell's menu state and the function pointers through which callers reach the later
// rooms. Each pointer starts on a default of the same signature, so a call needs no null test, and
// assigning another function redirects the calls that follow. The open screen starts at -1 because
// 0 is already the main menu.
int32_t current_menu_screen = -1;
int32_t menu_row = 0;
int32_t menu_keys_blocked = 0;
volatile int quit_flag = 0;

namespace {
void nothing() {}
// The index is reset because a position picked in one bike's list means nothing in another's.
void first_bike_graphics() { bike_texture_setting.index = 0; }
void nothing_key(int32_t, int32_t) {}
// -1 rather than 0, since row 0 is a real row.
int32_t no_row(int32_t, int32_t) { return -1; }
void no_first_person(dxBody*, int32_t) {}
void no_bike(bike_record*) {}
void no_controls(int32_t, const float*) {}
void no_slot(int32_t) {}
void no_seek(double) {}
// 0 tells the caller that the key was not used.
int unused_key(int32_t, int32_t) { return 0; }
int32_t no_tick() { return 0; }
}  // namespace

void (*menu_draw)() = nothing;
void (*menu_key)(int32_t, int32_t) = nothing_key;
int32_t (*menu_hit_test)(int32_t, int32_t) = no_row;
void (*scene_draw_first_person)(dxBody*, int32_t) = no_first_person;
void (*third_person_draw)(bike_record*) = no_bike;
void (*scene_draw_trackside_view)() = nothing;
void (*camera_take_controls)(int32_t, const float*) = no_controls;
void (*trackside_camera_choose)(int32_t) = no_slot;
void (*hud_draw_rider)(int32_t) = no_slot;
void (*hud_draw_results)(int32_t) = no_slot;
void (*demo_seek)(double) = no_seek;
void (*series_load_all)() = nothing;
void (*list_texture_variants_for_choices)() = nothing;
void (*bike_texture_variants_refill)() = first_bike_graphics;
int32_t (*net_server_tick)() = no_tick;
void (*net_client_tick)() = nothing;
void (*net_client_disconnect_now)() = nothing;
void (*net_client_reset)() = nothing;
void (*udp_cleanup)() = nothing;
void (*editor_draw)() = nothing;
int (*editor_key)(int32_t, int32_t) = unused_key;
void (*editor_update)() = nothing;
