// The editor's start and stop with a track, "edinfo" (the gradients), the save of the track's files and the
// ray-tracer scene "track.pov".
#pragma once
#include <cstdint>

struct quav_window;
struct stream;
struct terrain_record;

constexpr int32_t EDINFO_LINE_BYTES = 1000;        // lines read of up to 999 characters; longer ones in pieces
constexpr int32_t EDINFO_MAX_GRADIENTS = 4096;     // further "add_gradient" lines are ignored
constexpr int32_t EDINFO_MAX_POINTS = 4096;        // further "add_point" lines of one gradient are ignored
constexpr float EDINFO_MAX_COORDINATE = 1.0e6f;    // ends, distances and heights beyond it are ignored

// The track loader's hooks (editor_init, editor_shutdown): the state for the terrain just loaded, with one undo
// snapshot of it and the gradients of "edinfo"; and its release before the track goes.
void editor_start(quav_window* window, terrain_record* terrain);
void editor_stop();

// Appends a gradient with those ends and an empty profile and selects it; its index, or -1 when it could not be
// added.
int32_t editor_gradient_add(float x0, float z0, float x1, float z1);

// Reads "edinfo" lines from the stream into the gradients of the editor state (created), each "add_gradient" line
// adding one and selecting it, each "add_point" line appending to the selected one; malformed lines, numbers that
// are not finite or beyond EDINFO_MAX_COORDINATE, points out of distance order and entries past the limits are
// skipped.
void edinfo_read(stream* s);
// Writes "edinfo"; 0 after its message ("Can't open 'edinfo'\n" or "Error writing 'edinfo'\n").
int edinfo_save();
// Writes billboards, timing gates, the terrain files, statues and "edinfo" (each through a temporary that replaces
// the file only once written whole); the status becomes "Saved!", or "Save failed!" when any of them failed.
int editor_save();

// Writes "track.pov" of the loaded track; 0 when it could not be opened or written (nothing is reported).
int pov_export();
// Writes the scene identifier of a model or picture name.
void pov_identifier(stream* s, const char* name);
