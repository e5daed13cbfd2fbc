// Drawing many riders at once: their pieces in world coordinates, gathered by what they are drawn with.
#include "scene/rider_batch.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "bike/bike_record.h"
#include "graphics/gl_probe.h"
#include "graphics/model_draw.h"
#include "graphics/model_lod.h"
#include "graphics/shader_programs.h"
#include "graphics/shader_sources.h"
#include "platform/quav_log.h"
#include "platform/quav_workers.h"
#include "scene/bike_draw.h"
#include "scene/rider_layers.h"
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
                                   // is drawn (layered: as gathered); else opaque
  bool layered;                    // far lit parts of riders whose pictures are layers of the riders' array
                                   // texture (colour and maps 0): the layer is folded into the first texture
                                   // coordinate (far_layered_s)
  int32_t vertex_count;            // this frame's vertices; the arrays below hold at least this many
  int32_t index_count;             // this frame's triangle corners, 3 a triangle: all its parts' while they are
                                   // posed, the kept ones once packed
  int32_t last_rider;              // the farthest rider (in drawing order) with a part here: the gathering can be
                                   // drawn once riders 0..last_rider are posed
  bool packed;                     // the kept corners are packed together (index_count counts them)
  // Kept from frame to frame at their largest size, so that gathering writes over them without clearing.
  std::vector<float> positions;    // 3 floats a vertex
  std::vector<float> normals;      // 3 floats a vertex, unit length
  std::vector<float> tangents;     // 3 floats a vertex, written only with a normal map
  std::vector<float> texcoords;    // 2 floats a vertex (reflective without programs: environment coordinates)
  std::vector<int32_t> triangles;  // vertex indices into this gathering's vertices
};

// Kept from frame to frame for their storage; the first `used` are this frame's.
std::vector<gathering> gatherings;
size_t used = 0;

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

// layer >= 0: the part goes with the layered far parts (see_through as its picture's alpha says).
gathering& gathering_for(bool lit, bool far, const bike_piece& piece, const mesh_part* part, int32_t layer = -1,
                         bool see_through = false) {
  const bool layered = layer >= 0;
  const uint32_t colour = layered ? 0 : piece.colour, normal_map = layered ? 0 : piece.normal_map;
  const uint32_t specular_map = layered ? 0 : piece.specular_map;
  for (size_t i = 0; i < used; ++i) {
    gathering& g = gatherings[i];
    if (g.lit == lit && g.far == far && g.layered == layered && g.colour == colour && g.normal_map == normal_map &&
        g.specular_map == specular_map && same_material(g.material, part) && (!layered || g.see_through == see_through))
      return g;
  }
  if (used == gatherings.size()) gatherings.emplace_back();
  gathering& g = gatherings[used++];
  g.lit = lit;
  g.far = far;
  g.colour = colour;
  g.normal_map = normal_map;
  g.specular_map = specular_map;
  g.material = part;
  g.see_through = see_through;
  g.layered = layered;
  g.vertex_count = g.index_count = 0;
  g.last_rider = -1;
  g.packed = false;
  return g;
}

// Back faces left out on the processor as GL would cull them: side 1 keeps the triangles whose corners turn
// counter-clockwise as seen from eye (world), -1 the clockwise ones, 0 keeps all (culling off).
struct culling_record {
  int side;
  float eye[3];
  // Triangles that cover no pixel centre are left out as well (GL draws no pixel of them): screen is set when
  // to_window takes world points to the window, x and y in pixels over w (w > 0 in front of the eye).
  bool screen;
  float to_window[12];  // rows x, y, w of the world-to-window matrix, 4 floats each
  float viewport[4];    // the viewport's left, bottom, right and top edges, pixels
};
culling_record culling = {0, {0, 0, 0}, false, {}, {}};

// The world-to-window matrix from GL's matrices and viewport; c->screen stays false when the viewport is empty or
// the matrix is not finite.
void window_matrix(culling_record* c) {
  GLfloat m[16], p[16];
  GLint viewport[4];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  glGetFloatv(GL_PROJECTION_MATRIX, p);
  glGetIntegerv(GL_VIEWPORT, viewport);
  if (viewport[2] <= 0 || viewport[3] <= 0) return;
  // Column order: clip row r = sum over k of p[r + 4k] * (m times the point) row k.
  float clip[16];
  for (int r = 0; r < 4; ++r)
    for (int col = 0; col < 4; ++col)
      clip[4 * r + col] = p[r] * m[4 * col] + p[r + 4] * m[4 * col + 1] + p[r + 8] * m[4 * col + 2] +
                          p[r + 12] * m[4 * col + 3];
  // Window x = viewport x + width (x / w + 1) / 2, and so y: in rows, x' = (width / 2) (x + w) + vx w.
  const float half_w = 0.5f * float(viewport[2]), half_h = 0.5f * float(viewport[3]);
  for (int col = 0; col < 4; ++col) {
    const float w = clip[12 + col];
    c->to_window[col] = half_w * (clip[col] + w) + float(viewport[0]) * w;
    c->to_window[4 + col] = half_h * (clip[4 + col] + w) + float(viewport[1]) * w;
    c->to_window[8 + col] = w;
  }
  for (float v : c->to_window)
    if (!std::isfinite(v)) return;
  c->viewport[0] = float(viewport[0]), c->viewport[1] = float(viewport[1]);
  c->viewport[2] = float(viewport[0] + viewport[2]), c->viewport[3] = float(viewport[1] + viewport[3]);
  c->screen = true;
}

// The culling GL does now, with the eye found from the model-view matrix (world to eye).
culling_record culling_now() {
  culling_record c{0, {0, 0, 0}, false, {}, {}};
  window_matrix(&c);
  if (!glIsEnabled(GL_CULL_FACE)) return c;
  GLint mode = GL_BACK, front = GL_CCW;
  glGetIntegerv(GL_CULL_FACE_MODE, &mode);
  glGetIntegerv(GL_FRONT_FACE, &front);
  if (mode == GL_FRONT_AND_BACK) return c;  // nothing is drawn: GL sees to it
  GLfloat m[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  // Columns 0..2 take world directions to the eye's; the eye is where the translation column goes to 0.
  const float a[9] = {m[0], m[4], m[8], m[1], m[5], m[9], m[2], m[6], m[10]};  // row by row
  const float det = a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
                    a[2] * (a[3] * a[7] - a[4] * a[6]);
  if (!(std::fabs(det) > 1e-12f) || m[3] != 0.0f || m[7] != 0.0f || m[11] != 0.0f || m[15] != 1.0f) return c;
  const float inverse[9] = {(a[4] * a[8] - a[5] * a[7]) / det, (a[2] * a[7] - a[1] * a[8]) / det,
                            (a[1] * a[5] - a[2] * a[4]) / det, (a[5] * a[6] - a[3] * a[8]) / det,
                            (a[0] * a[8] - a[2] * a[6]) / det, (a[2] * a[3] - a[0] * a[5]) / det,
                            (a[3] * a[7] - a[4] * a[6]) / det, (a[1] * a[6] - a[0] * a[7]) / det,
                            (a[0] * a[4] - a[1] * a[3]) / det};
  const float t[3] = {-m[12], -m[13], -m[14]};
  for (int row = 0; row < 3; ++row)
    c.eye[row] = inverse[3 * row] * t[0] + inverse[3 * row + 1] * t[1] + inverse[3 * row + 2] * t[2];
  // Kept: the front faces (culling the back) or the back ones; a mirroring matrix turns the windings over.
  c.side = (front == GL_CCW) == (mode == GL_BACK) ? 1 : -1;
  GLfloat p[16];
  glGetFloatv(GL_PROJECTION_MATRIX, p);
  if ((det < 0.0f) != (p[0] * p[5] < 0.0f)) c.side = -c.side;
  return c;
}

// Room for n values of T in v from index `from` on, growing it (by at least half) only when it is too short.
template <typename T> T* room(std::vector<T>& v, size_t from, size_t n) {
  if (v.size() < from + n) v.resize(std::max(from + n, v.size() + v.size() / 2));
  return v.data() + from;
}

// out = m (row by row) x v.
inline void turn(const float* m, const float* v, float* out) {
  const float x = v[0], y = v[1], z = v[2];
  out[0] = m[0] * x + m[1] * y + m[2] * z;
  out[1] = m[3] * x + m[4] * y + m[5] * z;
  out[2] = m[6] * x + m[7] * y + m[8] * z;
}

inline void normalise(float* v) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length > 0.0f)
    for (int c = 0; c < 3; ++c) v[c] /= length;
}

// A skinned piece's bones taken on to the world: bone b turns a bind-pose point about centres[b] by turns[b] (row
// by row) and moves it to moves[b], the piece's place already in both.
struct world_bones {
  float turns[RIDER_BONES][9];
  float moves[RIDER_BONES][3];
};

void bones_to_world(const bike_piece& piece, const bike_piece_set& set, world_bones* out) {
  const float* r = piece.rotation;
  for (int b = 0; b < RIDER_BONES; ++b) {
    const float* f = set.frames + 9 * b;  // column order
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col)
        out->turns[b][3 * row + col] = r[3 * row] * f[3 * col] + r[3 * row + 1] * f[3 * col + 1] +
                                       r[3 * row + 2] * f[3 * col + 2];
    turn(r, set.translations + 3 * b, out->moves[b]);
    for (int c = 0; c < 3; ++c) out->moves[b][c] += piece.position[c];
  }
}

// One part of a piece laid out in its gathering: its vertices and its triangles' corners go from vertex and
// corner on. kept is the number of corners it keeps (the rest are back faces), known once it is posed.
struct part_job {
  int32_t gathering;  // index into gatherings
  const bike_piece* piece;
  const mesh_part* part;
  const bike_piece_set* set;
  int32_t layer;  // layered: the picture's layer, else -1
  int32_t vertex, corner, kept;
};

std::vector<part_job> jobs;
std::vector<int32_t> rider_first_job;  // riders' first jobs, and one past the last rider's at the end
std::vector<bike_piece_set> rider_sets;
const float* job_camera = nullptr;

// Poses one part into its place in the world and its gathering. Without the programs a reflective part takes its
// environment coordinates from the camera, as model_draw_reflective computes them.
void pose_part(part_job& job) {
  gathering& g = gatherings[size_t(job.gathering)];
  const bike_piece& piece = *job.piece;
  const mesh_part* part = job.part;
  const bike_piece_set& set = *job.set;
  const float* camera = job_camera;
  const int32_t vc = part->vertex_count;
  const size_t first = size_t(job.vertex);
  float* wp = g.positions.data() + first * 3;
  float* wn = g.normals.data() + first * 3;
  float* uv = g.texcoords.data() + first * 2;
  float* wt = g.normal_map ? g.tangents.data() + first * 3 : nullptr;
  const bool skinned = piece.skinned && part->bone_weights && part->bone_count == RIDER_BONES;
  if (skinned) {
    world_bones bones;
    bones_to_world(piece, set, &bones);
    const float* bind_p = part->positions + size_t(vc) * 3;  // the bind pose follows the last processor pose
    const float* bind_n = part->normals + size_t(vc) * 3;
    const float* bind_t = part->tangents + size_t(vc) * 3;
    for (int32_t i = 0; i < vc; ++i) {
      float p[3] = {0, 0, 0}, n[3] = {0, 0, 0}, t[3] = {0, 0, 0};
      for (int k = 0; k < 4; ++k) {
        const float w = part->bone_weights[i * 4 + k];
        if (!(w > 0.0f)) continue;
        const int32_t b = part->bone_indices[i * 4 + k];
        const float* c = set.centres + 3 * b;
        const float d[3] = {bind_p[i * 3] - c[0], bind_p[i * 3 + 1] - c[1], bind_p[i * 3 + 2] - c[2]};
        float turned[3];
        turn(bones.turns[b], d, turned);
        for (int e = 0; e < 3; ++e) p[e] += w * (turned[e] + bones.moves[b][e]);
        turn(bones.turns[b], bind_n + i * 3, turned);
        for (int e = 0; e < 3; ++e) n[e] += w * turned[e];
        if (wt) {
          turn(bones.turns[b], bind_t + i * 3, turned);
          for (int e = 0; e < 3; ++e) t[e] += w * turned[e];
        }
      }
      normalise(n);
      for (int e = 0; e < 3; ++e) wp[i * 3 + e] = p[e], wn[i * 3 + e] = n[e];
      if (wt) {
        normalise(t);
        for (int e = 0; e < 3; ++e) wt[i * 3 + e] = t[e];
      }
    }
  } else {
    const float *p = part->positions, *n = part->normals, *t = part->tangents;
    for (int32_t i = 0; i < vc; ++i) {
      turn(piece.rotation, p + i * 3, wp + i * 3);
      for (int c = 0; c < 3; ++c) wp[i * 3 + c] += piece.position[c];
      turn(piece.rotation, n + i * 3, wn + i * 3);
      if (wt) turn(piece.rotation, t + i * 3, wt + i * 3);
    }
  }
  if (!g.lit && (!shaders_in_use || g.far)) {
    for (int32_t i = 0; i < vc; ++i) {
      const float* q0 = wp + i * 3;
      const float* m = wn + i * 3;
      const float q[3] = {q0[0] - camera[0], q0[1] - camera[1], q0[2] - camera[2]};
      const float qn = q[0] * m[0] + q[1] * m[1] + q[2] * m[2];
      const float r[3] = {q[0] - 2.0f * qn * m[0], q[1] - 2.0f * qn * m[1], q[2] - 2.0f * qn * m[2]};
      env_map_coords(r, uv + i * 2);
    }
  } else if (g.layered) {
    for (int32_t i = 0; i < vc; ++i) {
      uv[i * 2] = far_layered_s(part->texcoords[i * 2], job.layer);
      uv[i * 2 + 1] = part->texcoords[i * 2 + 1];
    }
  } else {
    std::copy(part->texcoords, part->texcoords + size_t(vc) * 2, uv);
  }
  const size_t corners = size_t(part->triangle_count) * 3;
  int32_t* k = g.triangles.data() + job.corner;
  size_t kept = 0;
  // The vertices in the window (pixels), w at or below 0 where one is not in front of the eye.
  thread_local std::vector<float> window;
  if (culling.screen) {
    room(window, 0, size_t(vc) * 3);
    const float* m = culling.to_window;
    for (int32_t i = 0; i < vc; ++i) {
      const float* q = wp + i * 3;
      const float w = m[8] * q[0] + m[9] * q[1] + m[10] * q[2] + m[11];
      float* out = window.data() + size_t(i) * 3;
      out[2] = w;
      if (!(w > 1e-6f)) continue;
      out[0] = (m[0] * q[0] + m[1] * q[1] + m[2] * q[2] + m[3]) / w;
      out[1] = (m[4] * q[0] + m[5] * q[1] + m[6] * q[2] + m[7]) / w;
    }
  }
  for (size_t c = 0; c < corners; c += 3) {
    const int32_t* t = part->triangles + c;
    if (culling.side != 0) {
      // GL would cull the triangles facing away from the eye: left out here, so the driver never sees them nor
      // the vertices only they use.
      const float *a = wp + t[0] * 3, *b = wp + t[1] * 3, *d = wp + t[2] * 3;
      const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, v[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
      const float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
      const float facing = n[0] * (culling.eye[0] - a[0]) + n[1] * (culling.eye[1] - a[1]) +
                           n[2] * (culling.eye[2] - a[2]);
      if (facing * culling.side <= 0.0f) continue;
    }
    if (culling.screen) {
      // Far off, many small facets fall between the pixel centres, and some are off the screen: GL would draw
      // nothing of them.
      const float *a = window.data() + size_t(t[0]) * 3, *b = window.data() + size_t(t[1]) * 3,
                  *d = window.data() + size_t(t[2]) * 3;
      if (a[2] > 1e-6f && b[2] > 1e-6f && d[2] > 1e-6f && triangle_misses_pixel_centres(a, b, d, culling.viewport))
        continue;
    }
    k[kept] = int32_t(first) + t[0], k[kept + 1] = int32_t(first) + t[1], k[kept + 2] = int32_t(first) + t[2];
    kept += 3;
  }
  job.kept = int32_t(kept);
}

// What the riders laid out this frame draw at most, added to the render counters on the drawing thread.
int32_t laid_triangles = 0, laid_vertices = 0;

// Lays one part out at the end of its gathering (its vertices and all its corners), to be posed later.
void lay_out(int32_t gathering_index, const bike_piece& piece, const mesh_part* part, const bike_piece_set& set,
             int32_t layer = -1) {
  gathering& g = gatherings[size_t(gathering_index)];
  g.last_rider = int32_t(rider_first_job.size()) - 1;  // the rider being laid out
  jobs.push_back({gathering_index, &piece, part, &set, layer, g.vertex_count, g.index_count, 0});
  g.vertex_count += part->vertex_count;
  g.index_count += part->triangle_count * 3;
  laid_triangles += part->triangle_count;
  laid_vertices += part->vertex_count;
}

int32_t index_of(const gathering& g) { return int32_t(&g - gatherings.data()); }

void lay_out_rider(const bike_record* bike, const bike_piece_set& set) {
  for (int32_t i = 0; i < set.lit_count; ++i) {
    const bike_piece& piece = set.lit[i];
    const mesh_part* level = model_detail_level(piece.model, piece.position);
    const bool far = level->lod_distance >= VERTEX_LIGHTING_DISTANCE;
    // Far off the maps are left out: a picture in the riders' array joins the layered far parts.
    bool alpha = false;
    const int32_t layer = far ? rider_layer_of(bike, piece.colour, &alpha) : -1;
    for (const mesh_part* part = level; part && part->mode != -1.0f; part = part->next)
      lay_out(index_of(gathering_for(true, far, piece, part, layer, alpha)), piece, part, set, layer);
  }
  for (int32_t i = 0; i < set.reflective_count; ++i) {
    const bike_piece& piece = set.reflective[i];
    const mesh_part* level = model_detail_level(piece.model, piece.position);
    const bool far = level->lod_distance >= VERTEX_LIGHTING_DISTANCE;
    for (const mesh_part* part = level; part; part = part->next)
      if (part->mode == -1.0f) lay_out(index_of(gathering_for(false, far, piece, part)), piece, part, set);
  }
}

// One rider's parts posed.
void pose_rider(int32_t rider) {
  for (int32_t j = rider_first_job[size_t(rider)]; j < rider_first_job[size_t(rider) + 1]; ++j)
    pose_part(jobs[size_t(j)]);
}

// Workers beside the drawing thread for posing the riders' parts; null when none could start.
int32_t posing_helpers = 0;
quav_workers* posing_workers() {
  static quav_workers* pool = [] {
    posing_helpers = std::min(quav_processor_count() - 1, 3);
    return posing_helpers > 0 ? quav_workers_start(posing_helpers) : nullptr;
  }();
  return pool;
}

// The riders are posed nearest first, handed out one at a time to the workers and to the drawing thread, which
// draws each gathering as soon as the riders in it are posed: the far riders are posed while the near ones draw.
std::atomic<int32_t> next_to_pose{0};            // the next rider to hand out (riders at or past the count: none)
std::unique_ptr<std::atomic<bool>[]> rider_posed;  // per rider of this frame: its parts are posed
int32_t posed_capacity = 0;                      // riders rider_posed holds
int32_t riders_to_pose = 0;                      // this frame's riders
thread_local bool drawing_thread = false;        // set on the thread that draws, while the riders are posed

// Poses the next rider not handed out yet; false when all were.
bool pose_next() {
  const int32_t r = next_to_pose.fetch_add(1);
  if (r >= riders_to_pose) return false;
  pose_rider(r);
  rider_posed[size_t(r)].store(true, std::memory_order_release);
  return true;
}

// Returns once riders 0..last are posed, posing others meanwhile.
void wait_posed(int32_t last) {
  for (int32_t r = 0; r <= last; ++r)
    while (!rider_posed[size_t(r)].load(std::memory_order_acquire)) pose_next();  // or another thread finishes r
}

// Every rider laid out (on the drawing thread, in drawing order), ready to be posed.
void lay_out_riders(bike_record* const* bikes, const int32_t* modes,
                    const std::vector<std::pair<float, int32_t>>& order) {
  used = 0;
  laid_triangles = laid_vertices = 0;
  jobs.clear();
  rider_first_job.clear();
  if (rider_sets.size() < order.size()) rider_sets.resize(order.size());
  for (size_t r = 0; r < order.size(); ++r) {
    const int32_t i = order[r].second;
    bike_pieces_collect(bikes[i], modes[i], &rider_sets[r]);
    rider_first_job.push_back(int32_t(jobs.size()));
    lay_out_rider(bikes[i], rider_sets[r]);
  }
  rider_first_job.push_back(int32_t(jobs.size()));
  for (size_t i = 0; i < used; ++i) {
    gathering& g = gatherings[i];
    const size_t n = size_t(g.vertex_count);
    room(g.positions, 0, n * 3);
    room(g.normals, 0, n * 3);
    room(g.texcoords, 0, n * 2);
    if (g.normal_map) room(g.tangents, 0, n * 3);
    room(g.triangles, 0, size_t(g.index_count));
  }
  riders_to_pose = int32_t(order.size());
  if (posed_capacity < riders_to_pose) {
    rider_posed = std::make_unique<std::atomic<bool>[]>(size_t(riders_to_pose));
    posed_capacity = riders_to_pose;
  }
  for (int32_t r = 0; r < riders_to_pose; ++r) rider_posed[size_t(r)].store(false, std::memory_order_relaxed);
  next_to_pose.store(0);
}

// Makes g ready to draw: its riders posed and its kept corners packed together in the order laid out.
void make_ready(gathering& g) {
  if (g.packed) return;
  wait_posed(g.last_rider);
  const int32_t index = int32_t(&g - gatherings.data());
  int32_t* k = g.triangles.data();
  g.index_count = 0;
  for (const part_job& job : jobs) {
    if (job.gathering != index) continue;
    std::copy(k + job.corner, k + job.corner + job.kept, k + g.index_count);
    g.index_count += job.kept;
  }
  g.packed = true;
}

void draw_gathering(gathering& g) {
  make_ready(g);
  if (g.index_count == 0) return;
  mesh_part m{};
  m.positions = const_cast<float*>(g.positions.data());
  m.normals = const_cast<float*>(g.normals.data());
  // Without a normal map the tangents go unread; the normals stand in, so that the array sent is as long.
  m.tangents = const_cast<float*>(g.normal_map ? g.tangents.data() : g.normals.data());
  m.texcoords = const_cast<float*>(g.texcoords.data());
  m.triangles = const_cast<int32_t*>(g.triangles.data());
  m.vertex_count = g.vertex_count;
  m.triangle_count = g.index_count / 3;
  shader_set_bones(0, nullptr, nullptr, nullptr);  // already posed: the program must not pose it again
  if (no_vertex_arrays) mesh_draw_immediate(&m);
  else mesh_draw_arrays(&m);
}

// The layered far parts of one material: the picture and its layer from the first texture coordinate.
void draw_layered(gathering& g) {
  make_ready(g);
  if (g.index_count == 0) return;
  model_part_material_begin(g.material);
  shader_set_bones(0, nullptr, nullptr, nullptr);
  glVertexPointer(3, GL_FLOAT, 0, g.positions.data());
  glNormalPointer(GL_FLOAT, 0, g.normals.data());
  glTexCoordPointer(2, GL_FLOAT, 0, g.texcoords.data());
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glDrawRangeElements(GL_TRIANGLES, 0, GLuint(g.vertex_count - 1), g.index_count, GL_UNSIGNED_INT,
                      g.triangles.data());
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  model_part_material_end(g.material);
}

// The riders' gatherings drawn, each once its riders are posed.
bool passes_drawn = false;
void draw_passes() {
  passes_drawn = true;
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
      bool any_layered = false;
      for (size_t i = 0; i < used; ++i) {
        gathering& g = gatherings[i];
        if (!g.lit || g.far != (far == 1) || (see_through && !g.see_through)) continue;
        if (g.layered) {
          any_layered = true;
          continue;
        }
        bind_bike_textures(g.colour, g.normal_map, g.specular_map);
        if (!see_through && (g.see_through = bound_texture_has_alpha(g.colour))) continue;
        model_part_material_begin(g.material);
        draw_gathering(g);
        model_part_material_end(g.material);
      }
      if (any_layered && shader_far_layers(1)) {
        bind_bike_textures(0, 0, 0);
        glBindTexture(GL_TEXTURE_2D_ARRAY, rider_layers_texture());
        for (size_t i = 0; i < used; ++i) {
          gathering& g = gatherings[i];
          if (g.lit && g.far && g.layered && g.see_through == (see_through == 1)) draw_layered(g);
        }
        glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
        shader_far_layers(0);
      }
    }
    shader_far_lighting(0);
  }
  bike_reflective_state_begin();
  for (size_t k = 0; k < 2 * used; ++k) {  // near, then far
    gathering& g = gatherings[k % used];
    if (g.lit || g.far != (k >= used)) continue;
    far_shine_begin(g.far, g.normal_map);
    const mesh_part* c = g.material;
    glColor4f(c->brightness * c->red, c->brightness * c->green, c->brightness * c->blue, 1.0f);
    draw_gathering(g);
    far_shine_end(g.far);
  }
  bike_passes_end();
}

// A share of the posing: the drawing thread draws (posing while it waits), the workers pose until none are left.
void pose_or_draw(void*, int32_t) {
  if (drawing_thread) {
    if (!passes_drawn) draw_passes();
    return;
  }
  while (pose_next()) continue;
}

// Riders laid out and posed on the workers ahead of their pass (riders_pose_ahead), with what they were laid out
// for: their pass draws them as they are when it is given the same riders and GL culls as it did then.
struct ahead_record {
  bool begun;  // the workers took up the riders; quav_workers_finish must follow
  bool valid;  // the riders below are laid out (or being laid out) for this frame's pass
  std::vector<bike_record*> bikes;
  std::vector<int32_t> modes;
  float camera[3];  // job_camera while they are posed
  culling_record culling;
  float lod_scale;  // the detail scale they were laid out with (before the view's own)
};
ahead_record ahead = {false, false, {}, {}, {0, 0, 0}, {0, {0, 0, 0}, false, {}, {}}, 0};
// The view's detail scale stays in force from riders_pose_ahead until their pass, while a worker lays them out.
std::optional<rider_detail_for_view> ahead_detail;
std::vector<std::pair<float, int32_t>> order;

// The riders are laid out by whichever thread comes first, the others waiting for it before they pose.
std::atomic<bool> lay_out_taken{false}, lay_out_done{false};
void lay_out_ahead() {
  if (!lay_out_taken.exchange(true)) {
    lay_out_riders(ahead.bikes.data(), ahead.modes.data(), order);
    lay_out_done.store(true, std::memory_order_release);
    return;
  }
  while (!lay_out_done.load(std::memory_order_acquire)) std::this_thread::yield();
}

void pose_all(void*, int32_t) {
  lay_out_ahead();
  while (pose_next()) continue;
}

// The workers done with the riders begun ahead (those not yet posed are left as they are).
void ahead_settle() {
  if (ahead.begun) quav_workers_finish(posing_workers());
  ahead.begun = false;
}

// The riders in drawing order (nearest first, so the depth test spares the shading of what they hide), their
// pictures in the layers and the culling GL does now: what laying them out needs from GL.
void prepare(bike_record* const* bikes, int32_t count, const float camera[3]) {
  order.clear();
  for (int32_t i = 0; i < count; ++i) {
    const dReal* p = dBodyGetPosition(bikes[i]->frame_body);
    const float d[3] = {float(p[0]) - camera[0], float(p[1]) - camera[1], float(p[2]) - camera[2]};
    order.push_back({d[0] * d[0] + d[1] * d[1] + d[2] * d[2], i});
  }
  using entry = std::pair<float, int32_t>;
  std::stable_sort(order.begin(), order.end(), [](const entry& a, const entry& b) { return a.first < b.first; });
  if (shaders_in_use && !no_vertex_arrays) rider_layers_prepare(bikes, count);
  culling = culling_now();
  job_camera = camera;
}

bool same_culling(const culling_record& a, const culling_record& b) {
  return a.side == b.side && a.eye[0] == b.eye[0] && a.eye[1] == b.eye[1] && a.eye[2] == b.eye[2] &&
         a.screen == b.screen && std::equal(a.to_window, a.to_window + 12, b.to_window);
}

}  // namespace

bool triangle_misses_pixel_centres(const float* a, const float* b, const float* c, const float viewport[4]) {
  constexpr float margin = 0.05f;
  for (int axis = 0; axis < 2; ++axis) {
    const float low = std::max(std::min({a[axis], b[axis], c[axis]}) - margin, viewport[axis]);
    const float high = std::min(std::max({a[axis], b[axis], c[axis]}) + margin, viewport[axis + 2]);
    // Centres at k + 0.5: none lies in [low, high] when the first whole k from low - 0.5 on is past high - 0.5.
    if (!(std::ceil(low - 0.5f) <= high - 0.5f)) return true;
  }
  return false;
}

void riders_pose_ahead(bike_record* const* bikes, const int32_t* modes, int32_t count, const float camera[3]) {
  ahead_settle();
  ahead_detail.reset();
  ahead.valid = false;
  quav_workers* pool = count > 1 ? posing_workers() : nullptr;
  if (!pool) return;
  for (int c = 0; c < 3; ++c) ahead.camera[c] = camera[c];
  ahead.lod_scale = lod_scale;
  ahead_detail.emplace();
  ahead.bikes.assign(bikes, bikes + count);
  ahead.modes.assign(modes, modes + count);
  prepare(bikes, count, ahead.camera);
  ahead.culling = culling;
  ahead.valid = true;
  lay_out_taken.store(false);
  lay_out_done.store(false);
  quav_workers_post(pool, posing_helpers, pose_all, nullptr);
  ahead.begun = true;
}

void riders_draw(bike_record* const* bikes, const int32_t* modes, int32_t count, const float camera[3]) {
  // What is drawn so far (the sky and the ground) goes to the renderer now: a software renderer shades its pixels
  // on its own threads while this one sets up and bins the riders' triangles, rather than all of it after.
  glFlush();
  const float outer_scale = ahead_detail ? ahead_detail->saved : lod_scale;
  const bool ready = ahead.valid && outer_scale == ahead.lod_scale && ahead.bikes.size() == size_t(count) &&
                     std::equal(bikes, bikes + count, ahead.bikes.begin()) &&
                     std::equal(modes, modes + count, ahead.modes.begin()) && camera[0] == ahead.camera[0] &&
                     camera[1] == ahead.camera[1] && camera[2] == ahead.camera[2] &&
                     same_culling(culling_now(), ahead.culling);
  ahead.valid = false;
  passes_drawn = false;
  if (ready) {
    // The workers have had the riders since before the ground was drawn: draw, laying out and posing what is
    // left meanwhile.
    lay_out_ahead();
    draw_passes();
    while (pose_next()) continue;  // riders with nothing drawn
    ahead_settle();
    ahead_detail.reset();
  } else {
    ahead_settle();
    ahead_detail.reset();
    rider_detail_for_view detail;
    prepare(bikes, count, camera);
    lay_out_riders(bikes, modes, order);
    quav_workers* pool = count > 1 ? posing_workers() : nullptr;
    if (pool) {
      // The drawing thread may find every share taken by the workers: it draws once they are done.
      drawing_thread = true;
      quav_workers_run(pool, posing_helpers + 1, pose_or_draw, nullptr);
      drawing_thread = false;
    }
    if (!passes_drawn) draw_passes();
    while (pose_next()) continue;  // riders with nothing drawn
  }
  render_stats.model_triangles += laid_triangles;
  render_stats.model_vertices += laid_vertices;
  if (verbose_level == 2)
    for (int32_t i = 0; i < count; ++i) bike_line_points_draw(bikes[i]);
}
