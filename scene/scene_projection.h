// The projection of every view, the two rotation helpers of the cameras and the plain textured quad of 2D pictures.
#pragma once
#include <cstdint>

// Half width and half height at depth 1 of a width x height view with the field of view: a view wider than 4:3
// keeps the height a 4:3 view would have, a narrower one keeps the width.
void projection_half_extents(float width, float height, float fov_degrees, float out[2]);
// Viewport (0, 0, width, height), the perspective of the track's near and far planes, screen_half_extent, and the
// model-view matrix current and reset.
void scene_projection_set(float width, float height, float fov_degrees);

// Rotations (row-major; columns right, up, backward). Yaw 0, pitch 0 looks along +z; positive pitch looks up.
void rotation_from_yaw_pitch(float out[9], float pitch, float yaw);
// The rotation of the unit quaternion (w, x, y, z).
void rotation_from_quaternion(float out[9], float w, float x, float y, float z);

// A white textured quad from (x0, y0) (texture 0, 0) to (x1, y1) (texture 1, 1) at z = 0 of the current 2D frame,
// blending off; leaves texturing off with texture 0 bound.
void draw_textured_quad(uint32_t texture, float x0, float y0, float x1, float y1);
