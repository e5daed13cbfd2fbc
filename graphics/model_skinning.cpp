// Posing a skinned part on the processor: weighted bone transforms of the bind pose.
#include "graphics/model_skinning.h"

#include <cmath>

#include "graphics/shader_programs.h"

namespace {

// out = R v for a 3x3 matrix in column order.
void rotate(const float* r, const float* v, float* out) {
  // Elements 0 to 2 are the first column, so a row's factors lie three apart.
  for (int row = 0; row < 3; ++row) out[row] = r[row] * v[0] + r[3 + row] * v[1] + r[6 + row] * v[2];
}

// A zero vector is left as it is, avoiding a division by zero.
void normalise(float* v) {
  float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length > 0.0f)
    for (int c = 0; c < 3; ++c) v[c] /= length;
}

}  // namespace

void mesh_skin(mesh_part* part, const float* centres, const float* translations, const float* rotations,
               int32_t count) {
  if (shaders_in_use) return;
  // The outputs are the first halves of the part's arrays. The bind pose in the second halves
  // stays untouched, so each pose starts from it and errors do not build up.
  mesh_skin_into(part, centres, translations, rotations, count, part->positions, part->normals, part->tangents);
}

bool mesh_skin_into(const mesh_part* part, const float* centres, const float* translations, const float* rotations,
                    int32_t count, float* positions, float* normals, float* tangents) {
  // Bone indices are used unchecked below, so the transforms must cover exactly the part's bones.
  if (count != part->bone_count || part->bone_count <= 0 || part->vertex_count <= 0) return false;
  const int32_t vc = part->vertex_count;
  const float* bind_positions = part->positions + vc * 3;
  const float* bind_normals = part->normals + vc * 3;
  const float* bind_tangents = part->tangents + vc * 3;
  for (int32_t i = 0; i < vc; ++i) {
    float* p = positions + i * 3;
    float* n = normals + i * 3;
    float* t = tangents + i * 3;
    for (int c = 0; c < 3; ++c) p[c] = n[c] = t[c] = 0.0f;
    for (int k = 0; k < 4; ++k) {
      float w = part->bone_weights[i * 4 + k];
      // Unused influence slots have weight 0.
      if (!(w > 0.0f)) continue;
      int32_t b = part->bone_indices[i * 4 + k];
      const float* r = rotations + b * 9;
      float d[3], turned[3];
      for (int c = 0; c < 3; ++c) d[c] = bind_positions[i * 3 + c] - centres[b * 3 + c];
      rotate(r, d, turned);
      // The centre is not added back, so translations must hold where it ends up: an unturned bone
      // leaves its vertices in place only when translation equals centre.
      for (int c = 0; c < 3; ++c) p[c] += w * (turned[c] + translations[b * 3 + c]);
      rotate(r, bind_normals + i * 3, turned);
      for (int c = 0; c < 3; ++c) n[c] += w * turned[c];
      rotate(r, bind_tangents + i * 3, turned);
      for (int c = 0; c < 3; ++c) t[c] += w * turned[c];
    }
    // Blending shortens directions: equal parts of (1, 0, 0) and (0, 1, 0) have length 0.71.
    normalise(n);
    normalise(t);
  }
  return true;
}
