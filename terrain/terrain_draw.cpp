// Terrain drawing: refinement from the error values and the forced window, the culled quadtree walk and the fans.
#include "terrain/terrain_draw.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

#include "graphics/gl_ext.h"
#include "graphics/gl_probe.h"
#include "graphics/shader_programs.h"
#include "platform/quav_check.h"
#include "platform/quav_log.h"
#include "terrain/ground_settings.h"
#include "terrain/ground_stale.h"
#include "terrain/terrain.h"
#include "terrain/terrain_lod.h"

namespace {

// The ring of a fan: (dx, dz) from the centre in half node sides; odd entries are corners, even ones edge
// midpoints.
const int ring[8][2] = {{0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}};

// Nearness order of the children for the viewer's quarter r, and the ring start of the nearest child's quarter.
const int nearness[4][5] = {{0, 1, 2, 3, 0}, {1, 3, 0, 2, 6}, {2, 0, 3, 1, 2}, {3, 2, 1, 0, 4}};

// The drawing of a partly refined node for each w: steps of fan(p, n) (p >= 0) or child c1..c4 (-1..-4).
struct fan_step {
  // In a fan step p is a ring start counted from the nearest child's quarter, and n ring vertices
  // make n - 1 triangles. In a child step c = -p - 1 indexes the nearness order, not the child
  // number, and n is not read.
  int p, n;
};
// Row w has bit c set when the c-th nearest child is refined. The fans of a row cover just the
// quarters of the unrefined children. With w = 1 and the viewer in quarter 0, {2, 7} emits ring
// positions 2 to 7 and then 0, which leaves the quarter 0..2 to the nearest child. All four
// refined (15) has no row.
const fan_step sequences[15][4] = {
    {{1, 9}, {0, 0}, {0, 0}, {0, 0}},          // 0: whole fan (absolute ring start 1)
    {{2, 7}, {-1, 0}, {0, 0}, {0, 0}},         // 1
    {{3, 4}, {-2, 0}, {0, 4}, {0, 0}},         // 2
    {{2, 5}, {-2, 0}, {-1, 0}, {0, 0}},        // 3
    {{4, 4}, {-3, 0}, {7, 4}, {0, 0}},         // 4
    {{4, 5}, {-3, 0}, {-1, 0}, {0, 0}},        // 5
    {{4, 3}, {-2, 0}, {-3, 0}, {0, 3}},        // 6
    {{4, 3}, {-3, 0}, {-2, 0}, {-1, 0}},       // 7
    {{-4, 0}, {6, 7}, {0, 0}, {0, 0}},         // 8
    {{-4, 0}, {6, 3}, {2, 3}, {-1, 0}},        // 9
    {{-4, 0}, {-2, 0}, {0, 5}, {0, 0}},        // 10
    {{-4, 0}, {-2, 0}, {2, 3}, {-1, 0}},       // 11
    {{-4, 0}, {-3, 0}, {6, 5}, {0, 0}},        // 12
    {{-4, 0}, {-3, 0}, {6, 3}, {-1, 0}},       // 13
    {{-4, 0}, {-3, 0}, {-2, 0}, {0, 3}},       // 14
};
// The padding entries have p = 0 and would run as fans without ring vertices, so the walk stops at
// this length.
const int sequence_length[15] = {1, 2, 3, 3, 3, 3, 4, 4, 2, 4, 3, 4, 3, 4, 4};

// Ten vertices are the centre and the nine ring positions of a closed fan. Both drawing modes
// share these arrays, and the vertex array pointers set in terrain_draw refer to them, so they
// must keep static storage.
float fan_positions[10][3];
float fan_texcoords[10][2];
uint8_t fan_colours[10][4];

// The colour texture and texture level of the last bind, by which terrain_bind_tile skips repeated
// binds. They hold only within one terrain_draw, which resets them at its start.
texture_id bound_texture;
int32_t bound_level;

// Bit k sits in byte k / 8 with the lowest bit first: node 13 is bit 5 of byte 1.
inline void set_bit(uint8_t* bits, int64_t index) { bits[index >> 3] |= uint8_t(1u << (index & 7)); }
inline bool get_bit(const uint8_t* bits, int64_t index) { return (bits[index >> 3] >> (index & 7)) & 1; }

int32_t view_cell(float world, float cs) {
  // Floor keeps positions just below 0 in cell -1 instead of cell 0. The limits come before the
  // cast because converting a float outside the int32 range is undefined; the negated comparison
  // sends a NaN to the lower limit too.
  float c = std::floor(world * (1.0f / cs));
  if (!(c > -1.0e9f)) return -1000000000;
  if (c > 1.0e9f) return 1000000000;
  return int32_t(c);
}

void refine_by_error(terrain_record* t, int32_t level, int64_t j, int64_t k) {
  // f is half the node's side in grid cells, 2^(N - level), so it is 1 at the finest level and (2j
  // + 1) * f is the node's centre column.
  int64_t f = int64_t(t->grid_side - 1) >> (level + 1);
  float cs = t->cell_size;
  float dx = float((2 * j + 1) * f) * cs - t->view_position[0];
  float dz = float((2 * k + 1) * f) * cs - t->view_position[2];
  int64_t index = terrain_node_index(level, j, k);
  // The stored error is compared with the squared horizontal distance to the viewer, so it acts as
  // a squared refinement radius and the viewer's height plays no part. A node that fails ends the
  // descent, and a NaN on either side counts as failing.
  if (!(t->current_node_errors[index] > dx * dx + dz * dz)) return;
  set_bit(t->detail_bits, index);
  // A finest node has no children, yet its bit matters: emit_fan reads it from the neighbour to
  // decide on the shared edge midpoint.
  if (level == t->size_exponent) return;
  refine_by_error(t, level + 1, 2 * j, 2 * k);
  refine_by_error(t, level + 1, 2 * j + 1, 2 * k);
  refine_by_error(t, level + 1, 2 * j, 2 * k + 1);
  refine_by_error(t, level + 1, 2 * j + 1, 2 * k + 1);
}

void select_refinement(terrain_record* t) {
  // The bits are rebuilt from nothing for each drawing out of three sources that only add to each
  // other: the coarse levels, the clip windows and the error values. The view cell must be current
  // before this runs.
  int32_t n = t->size_exponent;
  int64_t nodes = terrain_node_count(n);
  std::fill(t->detail_bits, t->detail_bits + (nodes + 7) / 8, uint8_t(0));
  // This sets levels 0..n - 6 whole and one node more; for n = 7 that is the root, the four nodes
  // of level 1 and one of level 2. Nodes above level n - 6 thus have four refined children and
  // emit no fan of their own, so no fan is larger than a fine block of 128 grid cells.
  int64_t always = n >= 5 ? terrain_level_first_node(n - 5) + 1 : nodes;
  for (int64_t i = 0; i < always && i < nodes; ++i) set_bit(t->detail_bits, i);
  int64_t prev_x0 = -1, prev_x1 = -1, prev_z0 = -1, prev_z1 = -1;
  for (int32_t level = n; level >= 1; --level) {
    int32_t p = n - level;
    int64_t side = int64_t(1) << level;
    int64_t tx = clip_window_origin(n, p, t->view_cell_x), tz = clip_window_origin(n, p, t->view_cell_z);
    // Where the next finer window ends exactly on this one's edge, this window grows by one node
    // on that side. Otherwise a refined node would border an unrefined one of the coarser level,
    // which is a crack. With tx = 10 and prev_x0 = 20, x0 becomes 9. The initial -1 is odd and
    // matches no doubled origin.
    int64_t x0 = tx - (2 * tx == prev_x0 ? 1 : 0), x1 = tx + 4 + (2 * (tx + 4) == prev_x1 ? 1 : 0);
    int64_t z0 = tz - (2 * tz == prev_z0 ? 1 : 0), z1 = tz + 4 + (2 * (tz + 4) == prev_z1 ? 1 : 0);
    // A window near the terrain's edge can hang over it, and an index made from a column outside
    // the level would name some other node.
    x0 = x0 < 0 ? 0 : x0, z0 = z0 < 0 ? 0 : z0;
    x1 = x1 > side ? side : x1, z1 = z1 > side ? side : z1;
    for (int64_t k = z0; k < z1; ++k)
      for (int64_t j = x0; j < x1; ++j) set_bit(t->detail_bits, terrain_node_index(level, j, k));
    prev_x0 = x0, prev_x1 = x1, prev_z0 = z0, prev_z1 = z1;
  }
  refine_by_error(t, 0, 0, 0);
}

// Whether the fan being drawn is one of the split fans of a partly refined node: its first and last ring vertices then border
// a refined child and are always emitted, or the wedge between them and the child would be missing (at the
// terrain's edge there is no neighbour whose refinement would bring them in).
bool drawing_split_fan;

void emit_fan(terrain_record* t, int32_t level, int32_t j, int32_t k, int32_t ring_start, int32_t count,
              int32_t texture_level, bool arrays) {
  // The vertices are gathered first and drawn afterwards, since the neighbours' detail bits decide
  // how many there are.
  int64_t f = int64_t(t->grid_side - 1) >> (level + 1);
  int64_t w = t->grid_side;
  int64_t cx = (2 * int64_t(j) + 1) * f, cz = (2 * int64_t(k) + 1) * f;
  int64_t b = int64_t(2) << texture_level;  // grid cells on a side of the texture's block
  // The block is found from the centre, so that a vertex on its far edge gets 1 and not the 0 of
  // the next block. At texture level 3, b is 16: a centre at 40 gives bx = 32 and coordinate 0.5,
  // and a vertex at 48 gives 1.
  int64_t bx = cx / b * b, bz = cz / b * b;
  float inverse_b = 1.0f / float(b);
  float cs = t->cell_size;
  int64_t side = int64_t(1) << level;
  int32_t emitted = 0;
  auto put = [&](int64_t x, int64_t z) {
    QUAV_CHECK(x >= 0 && z >= 0 && x < w && z < w);
    fan_positions[emitted][0] = float(x) * cs;
    fan_positions[emitted][1] = t->heights[z * w + x];
    fan_positions[emitted][2] = float(z) * cs;
    fan_texcoords[emitted][0] = float(x - bx) * inverse_b;
    fan_texcoords[emitted][1] = float(z - bz) * inverse_b;
    ++emitted;
  };
  put(cx, cz);
  for (int32_t i = 0; i < count; ++i) {
    const int* r = ring[(ring_start + i) & 7];
    bool split_fan_end = drawing_split_fan && (i == 0 || i == count - 1);
    if (((ring_start + i) & 1) == 0 && !split_fan_end) {  // an edge midpoint: where the neighbour across is refined
      // For a midpoint the ring offset is also the step to the neighbour across that edge. An
      // unrefined neighbour draws the edge straight from corner to corner, so a midpoint at its
      // own height would open a gap there.
      int64_t nj = j + r[0], nk = k + r[1];
      if (nj < 0 || nk < 0 || nj >= side || nk >= side) continue;
      if (!get_bit(t->detail_bits, terrain_node_index(level, nj, nk))) continue;
    }
    put(cx + r[0] * f, cz + r[1] * f);
  }
  t->fan_vertices_drawn += emitted - 1;
  // White under GL_MODULATE keeps the texture's own colours.
  glColor4ub(255, 255, 255, 255);
  if (arrays) {
    glDisableClientState(GL_COLOR_ARRAY);
    glDrawArrays(GL_TRIANGLE_FAN, 0, emitted);
  } else {
    glBegin(GL_TRIANGLE_FAN);
    for (int32_t i = 0; i < emitted; ++i) {
      glTexCoord2f(fan_texcoords[i][0], fan_texcoords[i][1]);
      glVertex3f(fan_positions[i][0], fan_positions[i][1], fan_positions[i][2]);
    }
    glEnd();
  }
}

void fan(terrain_record* t, int32_t level, int32_t j, int32_t k, int32_t ring_start, int32_t count,
         int32_t texture_level) {
  // The bind comes first because glBindTexture is not allowed between glBegin and glEnd.
  terrain_bind_tile(t, level, j, k, texture_level);
  if (no_vertex_arrays)
    terrain_fan_immediate(t, level, j, k, ring_start, count, texture_level);
  else
    terrain_fan_arrays(t, level, j, k, ring_start, count, texture_level);
}

}  // namespace

bool terrain_node_refined(const terrain_record* t, int32_t level, int64_t j, int64_t k) {
  return get_bit(t->detail_bits, terrain_node_index(level, j, k));
}

void terrain_fan_immediate(terrain_record* t, int32_t level, int32_t j, int32_t k, int32_t ring_start,
                           int32_t count, int32_t texture_level) {
  emit_fan(t, level, j, k, ring_start, count, texture_level, false);
}

void terrain_fan_arrays(terrain_record* t, int32_t level, int32_t j, int32_t k, int32_t ring_start, int32_t count,
                        int32_t texture_level) {
  // The vertex and texture coordinate arrays must already point at the fan buffers and be enabled,
  // as terrain_draw does before its walk.
  emit_fan(t, level, j, k, ring_start, count, texture_level, true);
}

int32_t terrain_texture_level(const terrain_record* t, int32_t level, int32_t j, int32_t k) {
  int32_t n = t->size_exponent;
  // A block of clip level n - level covers exactly one node of this level and finer blocks would
  // cover only part of it, so the search starts there, or at ground_texture_skip when that is
  // coarser. For n = 7 and level 5 it starts at 2.
  int32_t o = n - level;
  if (o < ground_texture_skip) o = ground_texture_skip;
  int64_t cn = int64_t(j) << (n - level), rn = int64_t(k) << (n - level);
  for (; o < CLIP_LEVELS; ++o) {
    int64_t wx = clip_window_origin(n, o, t->view_cell_x), wz = clip_window_origin(n, o, t->view_cell_z);
    int64_t column = (cn >> o) - wx, row = (rn >> o) - wz;
    if (column < 0 || row < 0 || column >= CLIP_SIDE || row >= CLIP_SIDE) continue;
    if (t->clip_ready[o][row][column]) return o;
  }
  return CLIP_LEVELS;
}

void terrain_bind_tile(terrain_record* t, int32_t level, int32_t j, int32_t k, int32_t texture_level) {
  QUAV_CHECK(texture_level >= 0 && texture_level <= CLIP_LEVELS && level >= 0 && level <= t->size_exponent);
  int32_t n = t->size_exponent;
  // The tile-map cell at the node's low corner. The slot computed from it is not checked against
  // the window here, so texture_level should come from terrain_texture_level for the same view
  // cell.
  int64_t cn = int64_t(j) << (n - level), rn = int64_t(k) << (n - level);
  texture_id colour, normal = 0, specular = 0;
  if (texture_level < CLIP_LEVELS) {
    int64_t wx = clip_window_origin(n, texture_level, t->view_cell_x);
    int64_t wz = clip_window_origin(n, texture_level, t->view_cell_z);
    int64_t column = (cn >> texture_level) - wx, row = (rn >> texture_level) - wz;
    colour = t->clip_colour[texture_level][row][column];
    normal = t->clip_normal[texture_level][row][column];
    specular = t->clip_specular[texture_level][row][column];
  } else {
    // Fine blocks are stored row by row. With n = 8 there are 4 per side, so cell (130, 70) lies
    // in column 2 of row 1, index 6.
    int64_t index = (rn >> 6) * terrain_fine_per_side(t) + (cn >> 6);
    colour = t->fine_colour[index];
    if (t->fine_normal) normal = t->fine_normal[index];
    if (t->fine_specular) specular = t->fine_specular[index];
  }
  // The normal and specular textures come from the same slot as the colour, so they need no
  // comparison. After the reset to level -1 the first call cannot match.
  if (colour == bound_texture && texture_level == bound_level) return;
  bound_texture = colour;
  bound_level = texture_level;
  glBindTexture(GL_TEXTURE_2D, colour);
  if (t->normal_maps_on) {
    qglActiveTextureARB(GL_TEXTURE1_ARB);
    glBindTexture(GL_TEXTURE_2D, normal);
    qglActiveTextureARB(GL_TEXTURE2_ARB);
    glBindTexture(GL_TEXTURE_2D, specular);
    qglActiveTextureARB(GL_TEXTURE0_ARB);
  }
}

void terrain_draw_node(terrain_record* t, int32_t level, int32_t j, int32_t k) {
  QUAV_CHECK(level >= 0 && level <= t->size_exponent && j >= 0 && k >= 0 && j < (1 << level) && k < (1 << level));
  int64_t f = int64_t(t->grid_side - 1) >> (level + 1);
  float cs = t->cell_size;
  const float* v = t->view_position;
  const float* d = t->view_direction;
  int32_t signs = t->view_direction_signs;
  // This is the corner of the node's box that lies farthest along the view direction; if even it
  // is behind the viewer, the whole box is. Only the sign counts, so the direction need not be
  // normalised, and a zero direction culls nothing. The height range must bracket the heights, or
  // visible nodes would be dropped.
  float corner[3] = {float((signs & 1 ? 2 * int64_t(j) + 2 : 2 * int64_t(j)) * f) * cs,
                     signs & 2 ? t->max_height : t->min_height,
                     float((signs & 4 ? 2 * int64_t(k) + 2 : 2 * int64_t(k)) * f) * cs};
  if ((corner[0] - v[0]) * d[0] + (corner[1] - v[1]) * d[1] + (corner[2] - v[2]) * d[2] < 0.0f) return;

  if (level == t->size_exponent) {
    fan(t, level, j, k, 1, 9, terrain_texture_level(t, level, j, k));
    return;
  }
  // r is the quarter of the node that holds the viewer: 1 is added at or past the centre in x, 2
  // in z.
  int r = (t->view_cell_x >= (2 * int64_t(j) + 1) * f ? 1 : 0) + (t->view_cell_z >= (2 * int64_t(k) + 1) * f ? 2 : 0);
  const int* order = nearness[r];
  int s = order[4];
  int32_t cj[4], ck[4];
  int w = 0;
  for (int c = 0; c < 4; ++c) {
    int child = order[c];
    cj[c] = 2 * j + (child & 1);
    ck[c] = 2 * k + (child >> 1);
    if (terrain_node_refined(t, level + 1, cj[c], ck[c])) w |= 1 << c;
  }
  if (w == 15) {
    // Nothing of this node itself is drawn, and the children go from the farthest to the nearest.
    for (int c = 3; c >= 0; --c) terrain_draw_node(t, level + 1, cj[c], ck[c]);
    return;
  }
  int32_t texture_level = terrain_texture_level(t, level, j, k);
  for (int i = 0; i < sequence_length[w]; ++i) {
    const fan_step& step = sequences[w][i];
    if (step.p < 0) {
      int c = -step.p - 1;
      terrain_draw_node(t, level + 1, cj[c], ck[c]);
    } else {
      // The whole fan starts and ends on corner 1, which emit_fan does not drop, so it closes even
      // when midpoints are left out. Split fans are turned by s to fit the viewer's quarter.
      int start = w == 0 ? step.p : (s + step.p) & 7;
      drawing_split_fan = w != 0;
      fan(t, level, j, k, start, step.n, texture_level);
      // Cleared after each fan, because finest nodes drawn later in the recursion call fan without
      // setting it.
      drawing_split_fan = false;
    }
  }
}

void terrain_draw(terrain_record* t) {
  if (!t->heights || !t->detail_bits || !t->fine_colour) return;  // no terrain loaded
  // Other code may have bound textures since the last drawing, so the remembered binding is
  // forgotten.
  bound_texture = 0;
  bound_level = -1;
  if (!no_vertex_arrays) {
    glVertexPointer(3, GL_FLOAT, 0, fan_positions);
    glTexCoordPointer(2, GL_FLOAT, 0, fan_texcoords);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, fan_colours);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  // The view cells and direction signs must be set before the refinement and the walk, which
  // choose clip windows, child order and culling corners from them.
  t->view_cell_x = view_cell(t->view_position[0], t->cell_size);
  t->view_cell_z = view_cell(t->view_position[2], t->cell_size);
  t->fan_vertices_drawn = 0;
  t->view_direction_signs = (t->view_direction[0] >= 0.0f ? 1 : 0) | (t->view_direction[1] >= 0.0f ? 2 : 0) |
                            (t->view_direction[2] >= 0.0f ? 4 : 0);
  select_refinement(t);

  glDisable(GL_BLEND);
  if (t->normal_maps_on) {
    shader_use(SHADER_TERRAIN);
    qglActiveTextureARB(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    qglActiveTextureARB(GL_TEXTURE2_ARB);
    glEnable(GL_TEXTURE_2D);
    qglActiveTextureARB(GL_TEXTURE0_ARB);
  }
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  terrain_draw_node(t, 0, 0, 0);
  if (t->normal_maps_on) {
    shader_use(SHADER_FIXED);
    qglActiveTextureARB(GL_TEXTURE2_ARB);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    qglActiveTextureARB(GL_TEXTURE1_ARB);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
    qglActiveTextureARB(GL_TEXTURE0_ARB);
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  if (!no_vertex_arrays) {
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
  }
  // The wrap goes to 1 because 0 and -1 have meanings of their own in the block stamps.
  t->frame_stamp = t->frame_stamp == INT32_MAX ? 1 : t->frame_stamp + 1;
}

namespace {

// A node is reached by the drawing when every ancestor is refined.
bool reached(const terrain_record* t, int32_t level, int64_t j, int64_t k) {
  // Each step up halves column and row. Detail bits can be set below an unrefined ancestor, so a
  // node's own bit does not tell whether the walk gets to it.
  for (int32_t l = level - 1; l >= 0; --l) {
    j >>= 1, k >>= 1;
    if (!terrain_node_refined(t, l, j, k)) return false;
  }
  return true;
}

}  // namespace

int terrain_check_cracks(const terrain_record* t) {
  static bool logged = false;
  int32_t n = t->size_exponent;
  // The eight child-level nodes just outside a node's four edges, from its first child (2j, 2k).
  static const int outside[8][2] = {{0, -1}, {1, -1}, {2, 0}, {2, 1}, {1, 2}, {0, 2}, {-1, 1}, {-1, 0}};
  for (int32_t level = 0; level < n; ++level) {
    int64_t side = int64_t(1) << level, child_side = side * 2;
    for (int64_t k = 0; k < side; ++k)
      for (int64_t j = 0; j < side; ++j) {
        // Only nodes where the refinement ends can be the coarse side of a crack. Such a node has
        // at most a midpoint on each edge, while a refined node of the child level across it can
        // have a vertex at a quarter of the edge.
        if (terrain_node_refined(t, level, j, k) || !reached(t, level, j, k)) continue;
        for (const auto& o : outside) {
          int64_t bj = 2 * j + o[0], bk = 2 * k + o[1];
          if (bj < 0 || bk < 0 || bj >= child_side || bk >= child_side) continue;
          if (terrain_node_refined(t, level + 1, bj, bk) && reached(t, level + 1, bj, bk)) {
            // The message appears once in a run, but each later call still returns 1 when it finds
            // a crack.
            if (!logged) quav_log("Found a crack!\n");
            logged = true;
            return 1;
          }
        }
      }
  }
  return 0;
}
