// Drawing many riders at once: their pieces in world coordinates, gathered by what they are drawn with.
#include "scene/rider_batch.h"

#include <GL/gl.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "bike/bike_record.h"
#include "graphics/gl_probe.h"
#include "graphics/model_draw.h"
#include "graphics/model_lod.h"
#include "graphics/model_skinning.h"
#include "graphics/shader_programs.h"
#include "platform/quav_log.h"
#include "scene/bike_draw.h"
#include "scene/rider_pose.h"
#include "scene/scene_services.h"

namespace {

// Parts of every rider that are drawn alike, as one model in world coordinates.
struct gathering {
  bool lit;                        // the lit pass; else the reflective one
  bool far;                        // lit at the vertices: parts of levels from VERTEX_LIGHTING_DISTANCE on
  uint32_t colour;                 // lit: the colour texture (0 none)
  uint32_t normal_map;             // 0 = none
  uint32_t specular_map;           // lit only; 0 = none
  const mesh_part* material;       // the first part gathered: its mode and colour are those of every part here
  bool see_through;                // lit: the colour texture has alpha (blended and alpha-tested), found as it
                                   // is drawn; else opaque
  std::vector<float> positions;    // 3 floats a vertex
  std::vector<float> normals;      // 3 floats a vertex, unit length
  std::vector<float> tangents;     // 3 floats a vertex
  std::vector<float> texcoords;    // 2 floats a vertex (reflective without programs: environment coordinates)
  std::vector<int32_t> triangles;  // 3 vertex indices a triangle, into this gathering's vertices
};

// Kept from frame to frame for their storage; the first `used` are this frame's.
std::vector<gathering> gatherings;
size_t used = 0;
std::vector<float> skinned_positions, skinned_normals, skinned_tangents;

// Whether the colour texture just bound keeps an alpha channel in its top level (0: none bound, opaque white).
bool bound_texture_has_alpha(uint32_t texture) {
  if (!texture) return false;
  GLint bits = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &bits);
  return bits > 0;
}

bool same_material(const mesh_part* a, const mesh_part* b) {
  return a->mode == b->mode && a->red == b->red && a->green == b->green && a->blue == b->blue &&
         a->brightness == b->brightness;
}

gathering& gathering_for(bool lit, bool far, const bike_piece& piece, const mesh_part* part) {
  for (size_t i = 0; i < used; ++i) {
    gathering& g = gatherings[i];
    if (g.lit == lit && g.far == far && g.colour == piece.colour && g.normal_map == piece.normal_map &&
        g.specular_map == piece.specular_map && same_material(g.material, part))
      return g;
  }
  if (used == gatherings.size()) gatherings.emplace_back();
  gathering& g = gatherings[used++];
  g.lit = lit;
  g.far = far;
  g.colour = piece.colour;
  g.normal_map = piece.normal_map;
  g.specular_map = piece.specular_map;
  g.material = part;
  g.see_through = false;
  g.positions.clear();
  g.normals.clear();
  g.tangents.clear();
  g.texcoords.clear();
  g.triangles.clear();
  return g;
}

// out = rotation (row by row) x v.
void turn(const float* r, const float* v, float* out) {
  for (int row = 0; row < 3; ++row) out[row] = r[3 * row] * v[0] + r[3 * row + 1] * v[1] + r[3 * row + 2] * v[2];
}

// Adds one part of a piece, posed and placed in the world. Without the programs a reflective part takes its
// environment coordinates from the camera, as model_draw_reflective computes them.
void gather(gathering& g, const bike_piece& piece, const mesh_part* part, const bike_piece_set& set,
            const float camera[3]) {
  const int32_t vc = part->vertex_count;
  const float *p = part->positions, *n = part->normals, *t = part->tangents;
  if (piece.skinned && part->bone_weights) {
    const size_t size = size_t(vc) * 3;
    if (skinned_positions.size() < size) {
      skinned_positions.resize(size);
      skinned_normals.resize(size);
      skinned_tangents.resize(size);
    }
    if (mesh_skin_into(part, set.centres, set.translations, set.frames, RIDER_BONES, skinned_positions.data(),
                       skinned_normals.data(), skinned_tangents.data())) {
      p = skinned_positions.data();
      n = skinned_normals.data();
      t = skinned_tangents.data();
    }
  }
  const bool env = !g.lit && (!shaders_in_use || g.far);
  const size_t first = g.positions.size() / 3;
  g.positions.resize((first + size_t(vc)) * 3);
  g.normals.resize((first + size_t(vc)) * 3);
  g.tangents.resize((first + size_t(vc)) * 3);
  g.texcoords.resize((first + size_t(vc)) * 2);
  for (int32_t i = 0; i < vc; ++i) {
    float* wp = &g.positions[(first + size_t(i)) * 3];
    float* wn = &g.normals[(first + size_t(i)) * 3];
    turn(piece.rotation, p + i * 3, wp);
    for (int c = 0; c < 3; ++c) wp[c] += piece.position[c];
    turn(piece.rotation, n + i * 3, wn);
    if (g.normal_map) turn(piece.rotation, t + i * 3, &g.tangents[(first + size_t(i)) * 3]);  // else unused
    float* uv = &g.texcoords[(first + size_t(i)) * 2];
    if (env) {
      const float q[3] = {wp[0] - camera[0], wp[1] - camera[1], wp[2] - camera[2]};
      const float qn = q[0] * wn[0] + q[1] * wn[1] + q[2] * wn[2];
      const float r[3] = {q[0] - 2.0f * qn * wn[0], q[1] - 2.0f * qn * wn[1], q[2] - 2.0f * qn * wn[2]};
      env_map_coords(r, uv);
    } else {
      uv[0] = part->texcoords[i * 2];
      uv[1] = part->texcoords[i * 2 + 1];
    }
  }
  const size_t k0 = g.triangles.size();
  g.triangles.resize(k0 + size_t(part->triangle_count) * 3);
  for (int32_t k = 0; k < part->triangle_count * 3; ++k)
    g.triangles[k0 + size_t(k)] = int32_t(first) + part->triangles[k];
  render_stats.model_triangles += part->triangle_count;
  render_stats.model_vertices += vc;
}

void gather_rider(const bike_piece_set& set, const float camera[3]) {
  for (int32_t i = 0; i < set.lit_count; ++i) {
    const bike_piece& piece = set.lit[i];
    const mesh_part* level = model_detail_level(piece.model, piece.position);
    const bool far = level->lod_distance >= VERTEX_LIGHTING_DISTANCE;
    for (const mesh_part* part = level; part && part->mode != -1.0f; part = part->next)
      gather(gathering_for(true, far, piece, part), piece, part, set, camera);
  }
  for (int32_t i = 0; i < set.reflective_count; ++i) {
    const bike_piece& piece = set.reflective[i];
    const mesh_part* level = model_detail_level(piece.model, piece.position);
    const bool far = level->lod_distance >= VERTEX_LIGHTING_DISTANCE;
    for (const mesh_part* part = level; part; part = part->next)
      if (part->mode == -1.0f) gather(gathering_for(false, far, piece, part), piece, part, set, camera);
  }
}

void draw_gathering(const gathering& g) {
  if (g.triangles.empty()) return;
  mesh_part m{};
  m.positions = const_cast<float*>(g.positions.data());
  m.normals = const_cast<float*>(g.normals.data());
  m.tangents = const_cast<float*>(g.tangents.data());
  m.texcoords = const_cast<float*>(g.texcoords.data());
  m.triangles = const_cast<int32_t*>(g.triangles.data());
  m.vertex_count = int32_t(g.positions.size() / 3);
  m.triangle_count = int32_t(g.triangles.size() / 3);
  shader_set_bones(0, nullptr, nullptr, nullptr);  // already posed: the program must not pose it again
  if (no_vertex_arrays) mesh_draw_immediate(&m);
  else mesh_draw_arrays(&m);
}

}  // namespace

void riders_draw(bike_record* const* bikes, const int32_t* modes, int32_t count, const float camera[3]) {
  rider_detail_for_view detail;
  // Nearest first, so the depth test spares the shading of what they hide.
  static std::vector<std::pair<float, int32_t>> order;
  order.clear();
  for (int32_t i = 0; i < count; ++i) {
    const dReal* p = dBodyGetPosition(bikes[i]->frame_body);
    const float d[3] = {float(p[0]) - camera[0], float(p[1]) - camera[1], float(p[2]) - camera[2]};
    order.push_back({d[0] * d[0] + d[1] * d[1] + d[2] * d[2], i});
  }
  using entry = std::pair<float, int32_t>;
  std::stable_sort(order.begin(), order.end(), [](const entry& a, const entry& b) { return a.first < b.first; });
  used = 0;
  bike_piece_set set;
  for (const auto& [distance, i] : order) {
    bike_pieces_collect(bikes[i], modes[i], &set);
    gather_rider(set, camera);
  }

  // Pictures without alpha are opaque whatever the blending and the alpha test: drawn first with both off. Those
  // with alpha (the number plates) follow, blended and tested as the frame has it.
  bike_lit_state_begin();
  const bool alpha_tested = glIsEnabled(GL_ALPHA_TEST);
  for (int see_through = 0; see_through < 2; ++see_through) {
    if (see_through) {
      glEnable(GL_BLEND);
      if (alpha_tested) glEnable(GL_ALPHA_TEST);
    } else {
      glDisable(GL_BLEND);
      glDisable(GL_ALPHA_TEST);
    }
    // The near riders' gatherings first, then the far ones together: one change of program between them.
    for (int far = 0; far < 2; ++far) {
      shader_far_lighting(far);
      for (size_t i = 0; i < used; ++i) {
        gathering& g = gatherings[i];
        if (!g.lit || g.far != (far == 1) || (see_through && !g.see_through)) continue;
        bind_bike_textures(g.colour, g.normal_map, g.specular_map);
        if (!see_through && (g.see_through = bound_texture_has_alpha(g.colour))) continue;
        model_part_material_begin(g.material);
        draw_gathering(g);
        model_part_material_end(g.material);
      }
    }
    shader_far_lighting(0);
  }
  bike_reflective_state_begin();
  for (size_t k = 0; k < 2 * used; ++k) {  // near, then far
    const gathering& g = gatherings[k % used];
    if (g.lit || g.far != (k >= used)) continue;
    far_shine_begin(g.far, g.normal_map);
    const mesh_part* c = g.material;
    glColor4f(c->brightness * c->red, c->brightness * c->green, c->brightness * c->blue, 1.0f);
    draw_gathering(g);
    far_shine_end(g.far);
  }
  bike_passes_end();
  if (verbose_level == 2)
    for (int32_t i = 0; i < count; ++i) bike_line_points_draw(bikes[i]);
}
