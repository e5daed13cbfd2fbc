// The billboard pass: depth keys and a stable radix sort back to front, the texture-batching look-ahead, and the
// camera-facing quads.
#pragma once
#include <cstdint>

#include "scene/scene_services.h"

struct billboard;

// Writes the depth key of every billboard with a picture and a non-zero alpha (along back, the camera's backward
// axis; particle billboards, the first PARTICLE_BILLBOARDS, are keyed at their far corner) and lists those in front
// of the camera in order, farthest first, equal keys in table order, ended by -1. order holds 2 x count ints: the
// list in the first half, the sort's work space in the second. Returns the number listed.
int32_t billboard_sort(billboard* table, int32_t count, const float camera_position[3], const float back[3],
                       int32_t* order);

// Moves, within lookahead places, the next billboard of the same picture up behind each entry, unless one it would
// jump over overlaps it as seen from the camera (horizontally, right being the camera's horizontal right vector).
// Nothing with a look-ahead of 1 or less.
void billboard_batch(const billboard* table, int32_t* list, int32_t lookahead, const float camera_position[3],
                     const float right[3]);

// The whole pass for the camera at position with the rotation (row-major, columns right, up, backward): sorted,
// batched by the lookahead, drawn; counts the drawn billboards and texture binds in render_stats. Nothing is drawn
// for a camera looking straight up or down.
void billboards_draw(const float position[3], const float rotation[9], int32_t lookahead);
