// The steps of the rooms built after the entry point (menus, console, cameras, HUD, engine sound, demos, series,
// robot lines, the multiplayer client, the editor) that start-up, the frame loop and the shutdown call. Each room
// points its doors at its own code when it arrives; until then they do nothing (or give "nothing there").
#pragma once
#include <cstdint>

struct bike_record;
struct dxBody;

// The open menu screen: -1 none, 0 the main menu, 16 the console; the menus own what each screen shows.
extern int32_t current_menu_screen;
extern int32_t menu_row;           // the selected row of the open screen
extern int32_t menu_keys_blocked;  // 1 for the rest of a tick after the screen changed; cleared each frame
extern volatile int quit_flag;        // set to end the run (quit screen, window close, terminate signal): the loop shuts down

// Menus and console.
extern void (*menu_draw)();                                 // the open screen over the frame
extern void (*menu_key)(int32_t code, int32_t value);       // a press (value 1) or the drag code to the open screen
extern int32_t (*menu_hit_test)(int32_t x, int32_t y);      // the row under the pointer, -1 none (default -1)

// Views and cameras.
extern void (*scene_draw_first_person)(dxBody* rider_body, int32_t slot);  // view 0
extern void (*third_person_draw)(bike_record* viewed);                   // view 3
extern void (*scene_draw_trackside_view)();                              // view 4
extern void (*camera_take_controls)(int32_t view, const float channels[9]);  // views 3 and 4 without a local rider
extern void (*trackside_camera_choose)(int32_t digit);                   // a digit key 0..9

// HUD.
extern void (*hud_draw_rider)(int32_t slot);
extern void (*hud_draw_results)(int32_t slot);

// Demos: seek the one playing by seconds.
extern void (*demo_seek)(double seconds);

// Points series: every ".series" file read at start.
extern void (*series_load_all)();

// Texture variants: the items of "Riding Gear", "Helmet", "Bike Graphics" and "Wheel Graphics" at start, and of
// "Bike Graphics" again for the chosen bike (its index back to 0; the default only resets the index).
extern void (*list_texture_variants_for_choices)();
extern void (*bike_texture_variants_refill)();

// The multiplayer client: its tick (polls and sends), the server's tick (0 offline), the disconnect of the
// shutdown and the reset that frees its queues.
extern int32_t (*net_server_tick)();
extern void (*net_client_tick)();
extern void (*net_client_disconnect_now)();
extern void (*net_client_reset)();
extern void (*udp_cleanup)();

// The editor (view 2, only with "--editor").
extern void (*editor_draw)();
extern int (*editor_key)(int32_t code, int32_t pressed);  // 1 when the editor used the key
extern void (*editor_update)();
