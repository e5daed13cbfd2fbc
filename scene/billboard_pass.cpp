// The billboard pass: keys, the linear radix sort, the look-ahead batching and the quads.
#include "scene/billboard_pass.h"

#include <GL/gl.h>

#include <cmath>

#include "base/array.h"
#include "track/billboards.h"

namespace {

// Lists the visible billboards in front of the camera from far to near, regroups them so that
// fewer texture binds are needed, and draws them as upright quads. billboards_draw runs the steps
// in that order on one index list in billboard_side_table, and the -1 that billboard_sort puts at
// its end is what stops the later loops. Depth is measured along the camera's backward axis in
// steps of 1/1024, so a smaller key is farther away and ascending order is back to front. The
// added 16777216 keeps keys positive down to a depth of -16384.
int64_t depth_key(const float back[3], float x, float y, float z, float extra) {
  double d = double(back[0]) * x + double(back[1]) * y + double(back[2]) * z + extra;
  return int64_t(std::floor(d * 1024.0 + 16777216.0));
}

// Seen from the camera, positive means b lies to the right of a, and 0 means both are in one
// direction.
float cross_xz(const float a[2], const float b[2]) { return a[0] * b[1] - a[1] * b[0]; }

// The billboard's bottom corners relative to the camera, in x and z: left then right.
void corners(const billboard& b, const float camera[3], const float right[3], float left_out[2], float right_out[2]) {
  float half = 0.5f * b.aspect * b.size;
  left_out[0] = b.x - right[0] * half - camera[0];
  left_out[1] = b.z - right[2] * half - camera[2];
  right_out[0] = b.x + right[0] * half - camera[0];
  right_out[1] = b.z + right[2] * half - camera[2];
}

}  // namespace

int32_t billboard_sort(billboard* table, int32_t count, const float camera_position[3], const float back[3],
                       int32_t* order) {
  if (count <= 0) return 0;
  const int64_t camera_key = depth_key(back, camera_position[0], camera_position[1], camera_position[2], 0.0f);
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    billboard& b = table[i];
    if (!b.texture || !b.colour[3]) continue;
    // The added width raises a particle's key, so it sorts as if that much nearer. One of width 2
    // at a depth of 1 in front gets a key 1024 above the camera's and is not listed.
    float extra = i < PARTICLE_BILLBOARDS ? b.aspect * b.size : 0.0f;
    int64_t key = depth_key(back, b.x, b.y, b.z, extra);
    // Only the low 32 bits are sorted, which keeps the order for keys from 0 to 2^32 - 1. The test
    // against the camera uses the full key.
    b.depth_key = int32_t(uint32_t(uint64_t(key)));
    if (key < camera_key) order[n++] = i;
  }
  int32_t* from = order;
  int32_t* to = order + count;
  // One stable counting pass per byte, lowest first; stability is what keeps the order of the
  // earlier passes among equal bytes. Counts are stored one place up, so the running sum leaves
  // each bucket's start: bytes 3, 1, 3 give start 0 for 1 and start 1 for 3.
  for (int shift = 0; shift < 32; shift += 8) {
    int32_t buckets[257] = {};
    for (int32_t k = 0; k < n; ++k) ++buckets[((uint32_t(table[from[k]].depth_key) >> shift) & 255u) + 1];
    for (int i = 0; i < 256; ++i) buckets[i + 1] += buckets[i];
    for (int32_t k = 0; k < n; ++k) to[buckets[(uint32_t(table[from[k]].depth_key) >> shift) & 255u]++] = from[k];
    int32_t* swap = from;
    from = to;
    to = swap;
  }
  order[n] = -1;  // four passes end in the first half; the end mark may take the work space's first place
  return n;
}

void billboard_batch(const billboard* table, int32_t* list, int32_t lookahead, const float camera_position[3],
                     const float right[3]) {
  if (lookahead <= 1) return;
  for (int32_t i = 0; list[i] != -1; ++i) {
    const texture_id texture = table[list[i]].texture;
    int32_t m = 0;
    for (int32_t k = 1; k < lookahead && list[i + k] != -1; ++k)
      if (table[list[i + k]].texture == texture) {
        m = k;
        break;
      }
    // 0 means no match within reach, 1 that the match is already next.
    if (m <= 1) continue;
    float a[2], b[2];
    corners(table[list[i + m]], camera_position, right, a, b);
    bool blocked = false;
    for (int32_t k = 1; k < m && !blocked; ++k) {
      float e[2], f[2];
      corners(table[list[i + k]], camera_position, right, e, f);
      // The spans overlap when the candidate's left edge is left of the other's right edge and the
      // other's left edge is left of the candidate's right. Edges that just meet give 0 and do not
      // block.
      blocked = cross_xz(f, a) < 0.0f && cross_xz(b, e) < 0.0f;
    }
    if (blocked) continue;
    int32_t moved = list[i + m];
    // Textures A B C A become A A B C: those jumped over keep their order, and the next round
    // starts from the moved entry, so a run can go on growing.
    for (int32_t k = m; k > 1; --k) list[i + k] = list[i + k - 1];
    list[i + 1] = moved;
  }
}

void billboards_draw(const float position[3], const float rotation[9], int32_t lookahead) {
  if (billboard_table.count <= 0 || !billboard_table.data) return;
  const float back[3] = {rotation[2], rotation[5], rotation[8]};
  billboard* table = static_cast<billboard*>(billboard_table.data);
  int32_t count = billboard_table.count;
  if (billboard_side_table.count < 2 * count) return;  // the track keeps two words per billboard
  int32_t* order = static_cast<int32_t*>(billboard_side_table.data);
  billboard_sort(table, count, position, back, order);
  float horizontal = std::sqrt(back[0] * back[0] + back[2] * back[2]);
  if (!(horizontal > 0.0f)) return;
  const float right[3] = {back[2] / horizontal, 0.0f, -back[0] / horizontal};
  billboard_batch(table, order, lookahead, position, right);

  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // Billboards leave the depth buffer alone, so the clear parts of one quad cannot hide another
  // drawn later.
  glDepthMask(GL_FALSE);
  texture_id bound = 0;
  bool open = false;
  int32_t drawn = 0;
  for (int32_t k = 0; order[k] != -1; ++k) {
    const billboard& b = table[order[k]];
    // A texture cannot be bound between glBegin and glEnd, so each change of picture closes the
    // batch and opens a new one.
    if (!open || b.texture != bound) {
      if (open) glEnd();
      glBindTexture(GL_TEXTURE_2D, b.texture);
      bound = b.texture;
      ++render_stats.texture_changes;
      glBegin(GL_QUADS);
      open = true;
    }
    glColor4ub(b.colour[0], b.colour[1], b.colour[2], b.colour[3]);
    // The quad stands on b.y and rises by size; only its width is centred on the position.
    float half = 0.5f * b.aspect * b.size;
    float lx = b.x - right[0] * half, lz = b.z - right[2] * half;
    float rx = b.x + right[0] * half, rz = b.z + right[2] * half;
    glTexCoord2f(0, 1);
    glVertex3f(lx, b.y, lz);
    glTexCoord2f(1, 1);
    glVertex3f(rx, b.y, rz);
    glTexCoord2f(1, 0);
    glVertex3f(rx, b.y + b.size, rz);
    glTexCoord2f(0, 0);
    glVertex3f(lx, b.y + b.size, lz);
    ++drawn;
  }
  render_stats.billboards = drawn;
  if (open) glEnd();
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
}
