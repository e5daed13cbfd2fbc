// The decal tools: picking, moving and turning a decal with its selected group, stamping copies along the mouse
// path, area selection, erasing, and spreading or drawing the group together, with the decal grid and every
// stored index kept in step with the list.
#pragma once
#include <cstdint>

#include "platform/growable_array.h"

struct decal;
struct terrain_record;

enum decal_orientation : int32_t {
  DECAL_COPY = 0, DECAL_RANDOM = 1, DECAL_FLOW = 2, DECAL_FLOW2 = 3, DECAL_UPHILL = 4
};
enum decal_level : int32_t { DECAL_TOP = 0, DECAL_UNDER_CURRENT = 1, DECAL_OVER_CURRENT = 2, DECAL_BOTTOM = 3 };

constexpr int32_t DECAL_DRAG_STAMP = 0;
constexpr int32_t DECAL_DRAG_MOVE = 1;
constexpr int32_t DECAL_DRAG_ROTATE = 2;

// The decal tool's view of the editor: the panel values, the current decal and the selected group. The selection
// (int32 indices) never holds the current decal.
struct decal_tools {
  terrain_record* terrain;
  float spacing;             // "Spacing", 0.25..4: copies lie spacing x the decal's length apart
  int32_t orientation;       // decal_orientation
  int32_t hide_different;    // 1: only decals of the current decal's kind can be picked, selected or erased
  int32_t level;             // decal_level: where a copy goes in the drawing order
  float unit;                // the symbol unit: picks reach 0.5 unit, the handle stands 4 units behind
  int32_t* current;          // index of the current decal, -1 none
  growable_array* selection; // further selected decal indices
};

// Two decals are of one kind when they share picture and texture.
int decal_same_kind(const decal& a, const decal& b);

// Where a copy of decal b goes in the list by the tool's level.
int32_t decal_insert_index(const decal_tools& k, int32_t b);
// Moves the selected group with the rigid motion that took `before` to `after`, its distances scaled by f.
void decal_move_group(const decal_tools& k, const decal& before, const decal& after, float f);
// Adds a copy of the current decal (and of the whole group) at the cursor, or one spacing step from the current
// decal towards it when spaced; the copies become the current decal and the group. 1 when a copy was made.
int decal_stamp_copy(const decal_tools& k, int spaced, float cx, float cz);
// The press: picks a decal (drag part 1) or its handle (2), else stamps at the cursor (0). Returns the part.
int32_t decal_pick_at(const decal_tools& k, float cx, float cz);
// Every tick while held: move, turn, or lay the stamp trail.
void decal_drag(const decal_tools& k, int32_t part, float cx, float cz);
// Adds the decals within r of the cursor (centre or handle; at least the pick reach) to the group, or with toggle
// flips those already in it.
void decal_select_near(const decal_tools& k, float r, int toggle, float cx, float cz);
// Deletes the decals within r of the cursor (0: the pick reach). When the current decal went, the highest decal of
// its kind becomes current and the group empties.
void decal_erase_at(const decal_tools& k, float r, float cx, float cz);
// '{' and '}': the group drawn towards or spread from the current decal by f.
void decal_scale_selection(const decal_tools& k, float f);
