// Gradients: ramps between two map points with a height profile of Line and Curve segments, their evaluation,
// the operations that make and reshape them, and the two drags.
#pragma once
#include <cstdint>

#include "editor/editor_state.h"

struct terrain_record;

constexpr uint8_t SEGMENT_LINE = 0;
constexpr uint8_t SEGMENT_CURVE = 1;

// A gradient from (x0, z0) to (x1, z1) with an empty profile (both arrays capacity 16).
gradient gradient_create(float x0, float z0, float x1, float z1);
// Frees both arrays; counts and capacities become 0.
void gradient_free(gradient* g);
// Frees every gradient of the list, then the list.
void gradient_list_free(growable_array* list);
// The gradient at index i of the list, or null when i is no index of it.
gradient* gradient_at(const growable_array* list, int32_t i);

// Profile evaluation. A profile with no points gives 0, one with a single point its height; a segment of no width
// has slope 0.
float profile_slope(const gradient* g, int32_t i);
float profile_segment_height(const gradient* g, int32_t i, float t);
float gradient_profile_eval(const gradient* g, float distance);
// Heights of the ramp at a map point (0 for null or a profile without points). A gradient whose ends coincide
// measures along +x, the direction a new gradient lies in.
float gradient_linear_height(const gradient* g, float x, float z);
float gradient_radial_height(const gradient* g, float x, float z);

// The profile becomes (0, 0) Line, (length, 0) Line.
void gradient_flatten_profile(gradient* g);
// 1 when the profile has at most two points and every height is 0.
int gradient_is_flat(const gradient* g);
// Appends a gradient from q 50 units along +x with the flat profile; returns its index (-1 when the list could
// not grow).
int32_t gradient_append(growable_array* list, float qx, float qz);
// Appends a copy of gradient i shifted 10 units to its right, with the same profile; its index, or -1 when i is no
// gradient. The source is copied out before the list grows.
int32_t gradient_append_copy(growable_array* list, int32_t i);
// The profile read from the heights along the axis (one sample a cell, then the second end), reduced: straight
// stretches become one Line, gentle bends are thinned out.
void gradient_profile_from_ground(gradient* g, const terrain_record* t, const float* heights);
// The last gradient of the list with an end within reach of (qx, qz), or -1.
int32_t gradient_end_pick(const growable_array* list, float qx, float qz, float reach);

// Picking a profile point in the graph (distance along +x from the first end, height towards -z): the first point
// within reach, or a new point between the two points whose distances bracket the cursor. Returns the point's index
// (with *type its segment type) or -1 when neither.
int32_t profile_point_pick(gradient* g, float cx, float cz, float reach, uint8_t* type);

// The drags, every tick while the button is held. Placement: part 1 the first end (a shaped gradient moves whole),
// part 2 the second end (a shaped gradient turns about the first end, keeping its length; a cursor on the first
// end keeps the direction). Edit: the point moves in the graph, snapped to granularity when it is above 0; the end
// points only change height; an inner point dragged onto or past a neighbour is removed, and the result is then
// -1 (else the point's index).
void gradient_placement_drag(gradient* g, int32_t part, float cx, float cz);
int32_t gradient_edit_drag(gradient* g, int32_t point, float cx, float cz, float granularity);
