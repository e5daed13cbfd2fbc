// The track editor's steps that the track loader calls while "--editor" is on. The editor points them at its own
// code when it starts; until then they do nothing.
#pragma once
#include <cstdint>

struct quav_window;
struct terrain_record;

// Resets the editor for the track just loaded: its undo snapshots, view, selections and "edinfo".
extern void (*editor_init)(quav_window* window, terrain_record* terrain);
// Frees the editor's undo snapshots, gradients and selection list before the track goes.
extern void (*editor_shutdown)();

extern int32_t editor_enabled;  // 1 for "--editor": the track loader calls the editor's hooks
