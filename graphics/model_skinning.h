// Posing a skinned part on the processor from its bind pose and bone transforms.
#pragma once
#include <cstdint>

#include "graphics/model.h"

// Writes the current positions, normals and tangents of a skinned part: each vertex is the weighted sum of its
// bind pose turned by each influencing bone about the bone's centre and moved by its translation. Nothing while
// the programs are in use (the card skins), when count differs from the part's bone count, or without vertices.
// centres, translations: three floats a bone; rotations: nine floats a bone in column order.
void mesh_skin(mesh_part* part, const float* centres, const float* translations, const float* rotations,
               int32_t count);
// The same pose written to positions, normals and tangents (three floats a vertex each, vertex_count vertices),
// whether or not the programs are in use; false (nothing written) when count differs from the part's bone count.
bool mesh_skin_into(const mesh_part* part, const float* centres, const float* translations, const float* rotations,
                    int32_t count, float* positions, float* normals, float* tangents);
