// Drawing models: detail level, the lit pass, the reflective pass, and the ways of sending one part to GL.
#pragma once
#include <cstdint>

#include "graphics/model.h"

// Poses: eye and position are world points; rotation is nine floats row by row (world = rotation x model), the
// same transform the caller has put on the model-view matrix. Bones: count 0..MAX_BONE, centres and translations
// three floats a bone, rotations nine floats a bone in column order.

// Draws the ordinary parts of the detail level chosen for position, up to the first reflective part, with their
// materials; skinned parts are posed by the bones.
void model_draw(model_record* model, const float* eye, const float* position, const float* rotation,
                const float* centres, const float* translations, const float* rotations, int32_t bone_count);

// Draws the reflective parts (mode -1) of the chosen detail level in their colour, with environment coordinates
// computed here when the programs are not in use.
void model_draw_reflective(model_record* model, const float* eye, const float* position, const float* rotation,
                           const float* centres, const float* translations, const float* rotations,
                           int32_t bone_count);

void model_draw_rigid(model_record* model, const float* eye, const float* position, const float* rotation);
void model_draw_reflective_rigid(model_record* model, const float* eye, const float* position, const float* rotation);

// The lit pass's material of one part: its specular colour and exponent, or for a self-lit part (mode -2) its glow
// as the only light; end puts back what begin changed for a self-lit part (the diffuse material then white).
void model_part_material_begin(const mesh_part* part);
void model_part_material_end(const mesh_part* part);

// Coordinates in the angular environment map (straight up at the centre, the horizon at radius 0.25) of the world
// direction w, which need not be unit length; (0.5, 0.5) for a zero direction.
void env_map_coords(const float* w, float* out);

// 1 when reflections are enabled and the model has a reflective part; callers run the second pass only then.
int model_has_reflection(const model_record* model);

// The part's triangles from its vertex arrays (with tangents, weights and bone indices in texture channels 1 to 3
// while the programs are in use).
void mesh_draw_arrays(const mesh_part* part);
// The same in immediate mode, for "--novertexarrays".
void mesh_draw_immediate(const mesh_part* part);
// Each triangle as a line loop through its current positions, in the current colour.
void mesh_draw_wire(const mesh_part* part);

extern int32_t reflections_enabled;  // index of the "Enable Reflections" choice: 0 No, 1 Yes (default)
