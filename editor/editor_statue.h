// The statue tools: picking a statue or its rotation handle, moving and turning it, deleting, duplicating and
// spacing a run of statues evenly, keeping the statue grid and the ground placement in step.
#pragma once
#include <cstdint>

struct terrain_record;

// Drag parts of a statue press.
constexpr int32_t STATUE_DRAG_NONE = 0;
constexpr int32_t STATUE_DRAG_MOVE = 1;
constexpr int32_t STATUE_DRAG_ROTATE = 2;

// The statue (from the first editable one: the start-gate statues belong to their gates) whose centre is within
// reach of the cursor, else the one whose rotation handle is (unit s: the handle stands 4 s from the centre);
// *part the drag part. -1 and part 0 when neither.
int32_t statue_pick_at(float cx, float cz, float unit, int32_t* part);

// The drag of statue i while the button is held: move (reseated, grid rebuilt) or turn its handle towards the
// cursor. A heading of 3.25 or more keeps its fixed orientation; an upright heading (-2 pi or less) stays upright.
void statue_drag(terrain_record* t, int32_t i, int32_t part, float cx, float cz);

// Deletes the first editable statue within reach of the cursor; 1 when one went.
int statue_delete_at(terrain_record* t, float cx, float cz, float reach);
// A copy of statue i at the cursor (the selection stays on i); its index, or -1.
int32_t statue_duplicate_at(terrain_record* t, int32_t i, float cx, float cz);
// Spaces the statues between p and the last one evenly on the line between them. 1 when they moved, 0 when there
// was nothing to do, -1 when one of them has another model or texture than p ("Bad match for interpolate!").
int statue_interpolate_from(terrain_record* t, int32_t p);
