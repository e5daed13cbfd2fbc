// Reading ".qm" model files: the legacy layout, the versioned parts with bone weights, tangents and display lists.
#include "graphics/model_load.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/array.h"
#include "base/message_line.h"
#include "base/stream.h"
#include "base/stream_scanf.h"
#include "base/xmalloc.h"
#include "graphics/gl_probe.h"
#include "graphics/model_draw.h"
#include "graphics/shader_programs.h"
#include "platform/quav_log.h"

namespace {

constexpr float TANGENT_EPSILON = 1.0f / 1048576.0f;  // 2^-20

// One vertex as read, before the part's block is allocated: the data grows only as far as the file holds it.
struct vertex_scratch {
  // Held in file order until the whole part has been read; read_part_body then spreads the fields
  // over the part's separate arrays.
  float position[3];
  float normal[3];
  float uv[2];      // v already flipped
  float weight[4];  // normalised; all 0 for a rigid part
  int32_t bone[4];
};

// Three int32_t without padding, so the collected array can be copied into part->triangles in one
// memcpy.
struct triangle_scratch {
  int32_t index[3];
};

void append_or_stop(growable_array* a, const void* element) {
  if (!array_append(a, element)) out_of_memory_stop();
}

// The precision limits keep a long name inside the buffer: 15 characters before it, at most 512 of
// name, the closing quote and the terminator make 529 of 600 bytes.
void report_damaged(const char* name, const char* why) {
  quav_log("%.512s: %s\n", name, why);
  char text[600];
  std::snprintf(text, sizeof text, "Error reading '%.512s'", name);
  show_message(text);
}

// Reads a vertex's B weights into its four influence slots: each positive weight takes the slot of the smallest
// weight (the first on ties), then the four are normalised. Returns 0 on a read failure.
int read_weights(stream* s, int32_t bone_count, vertex_scratch* v, int32_t* warned, const char* name) {
  // Clearing first matters: a weight of 0 marks a slot as free, and an unused slot still needs a
  // valid bone index.
  for (int k = 0; k < 4; ++k) {
    v->weight[k] = 0.0f;
    v->bone[k] = 0;
  }
  for (int32_t l = 0; l < bone_count; ++l) {
    float w = 0.0f;
    if (stream_scanf(s, "%f", &w) != 1) return 0;
    // The weight has been consumed from the stream by now, so skipping it keeps the following
    // values aligned.
    if (w <= 0.0f) continue;
    int slot = 0;
    for (int k = 1; k < 4; ++k)
      if (v->weight[k] < v->weight[slot]) slot = k;
    // The smallest slot being occupied means all four are. With 0.5, 0.2, 0.2, 0.1 held, a fifth
    // weight 0.4 replaces the 0.1. The flag belongs to the caller, so a part warns once however
    // many vertices are affected.
    if (v->weight[slot] != 0.0f && !*warned) {
      char text[1000];
      std::snprintf(text, sizeof text, "Warning: vertex with more than 4 bone influences in '%.900s'", name);
      show_message(text);
      *warned = 1;
    }
    v->weight[slot] = w;
    v->bone[slot] = l;
  }
  // Normalising after the replacements makes up for dropped weights: 0.5, 0.2, 0.2, 0.4 sum to 1.3
  // and are divided by that. Skinning relies on the sum being 1, as it does not divide by it.
  float sum = v->weight[0] + v->weight[1] + v->weight[2] + v->weight[3];
  if (sum != 0.0f) {
    float scale = 1.0f / sum;
    for (float& w : v->weight) w *= scale;
  } else {
    // Without a positive weight every slot still names bone 0, so four quarters make the vertex
    // follow bone 0 entirely instead of collapsing to the origin when posed.
    for (float& w : v->weight) w = 0.25f;
  }
  return 1;
}

// The first five fields apply to the whole part; the two counts are unchecked until read_part_body
// tests them.
struct part_header {
  float mode, brightness, red, green, blue;
  int32_t vertex_count, triangle_count;
};

// Reads the vertices and triangles of a part whose header has been read, and builds the part. Null on a read
// error; *damaged is set when the data is inconsistent.
mesh_part* read_part_body(stream* s, const char* name, const part_header& h, int32_t bone_count, int32_t* damaged) {
  // Tested before any loop or size calculation uses the counts, since a negative one would become
  // huge when cast to size_t.
  if (h.vertex_count < 0 || h.triangle_count < 0 || h.vertex_count > MODEL_MAX_COUNT ||
      h.triangle_count > MODEL_MAX_COUNT) {
    *damaged = 1;
    report_damaged(name, "vertex or triangle count out of range");
    return nullptr;
  }
  growable_array vertices = array_create(sizeof(vertex_scratch));
  growable_array triangles = array_create(sizeof(triangle_scratch));
  mesh_part* part = nullptr;
  int32_t warned = 0;
  // Once this turns false both loops stop and no part is built, but control still reaches the
  // array_free calls at the end.
  bool ok = true;
  for (int32_t i = 0; ok && i < h.vertex_count; ++i) {
    vertex_scratch v = {};
    float u = 0.0f, vv = 0.0f;
    ok = stream_scanf(s, "%f %f %f", &v.position[0], &v.position[1], &v.position[2]) == 3 &&
         stream_scanf(s, "%f %f %f", &v.normal[0], &v.normal[1], &v.normal[2]) == 3 &&
         stream_scanf(s, "%f %f", &u, &vv) == 2;
    v.uv[0] = u;
    // Turns the vertical texture axis over: 0.25 in the file becomes 0.75.
    v.uv[1] = 1.0f - vv;
    if (ok && bone_count > 0) ok = read_weights(s, bone_count, &v, &warned, name);
    if (ok) append_or_stop(&vertices, &v);
  }
  for (int32_t i = 0; ok && i < h.triangle_count; ++i) {
    triangle_scratch t = {};
    ok = stream_scanf(s, "%d %d %d", &t.index[0], &t.index[1], &t.index[2]) == 3;
    for (int k = 0; ok && k < 3; ++k) {
      // Later code indexes the vertex arrays with these values unchecked, so this is where the
      // range is enforced. Unlike a short read it sets *damaged, which makes model_read_stream
      // discard the parts already read too.
      if (t.index[k] < 0 || t.index[k] >= h.vertex_count) {
        *damaged = 1;
        report_damaged(name, "triangle index outside the part");
        ok = false;
      }
    }
    if (ok) append_or_stop(&triangles, &t);
  }

  if (ok) {
    const size_t vc = static_cast<size_t>(h.vertex_count);
    const size_t tc = static_cast<size_t>(h.triangle_count);
    const size_t copies = bone_count > 0 ? 2 : 1;  // a skinned part keeps its bind pose after the current arrays
    const bool reflective = h.mode == -1.0f;
    const size_t name_bytes = std::strlen(name) + 1;
    // Positions, normals and tangents take 3 floats per vertex and copy, texture coordinates 2. A
    // rigid vertex thus needs 9 + 2 = 11 floats, a skinned one 18 + 2 + 4 = 24 plus 4 integers;
    // reflective parts add 2. These terms must match the take_floats calls below, or the arrays
    // run past the block.
    const size_t floats = vc * 3 * copies * 3 + vc * 2 + (reflective ? vc * 2 : 0) + (bone_count > 0 ? vc * 4 : 0);
    const size_t ints = (bone_count > 0 ? vc * 4 : 0) + tc * 3;
    // One allocation holds the struct, its arrays and the name, so mesh_part_free releases them
    // together and none of the pointers may be freed alone.
    char* block = static_cast<char*>(xmalloc(sizeof(mesh_part) + floats * sizeof(float) + ints * sizeof(int32_t) +
                                             name_bytes));
    part = reinterpret_cast<mesh_part*>(block);
    float* f = reinterpret_cast<float*>(block + sizeof(mesh_part));
    auto take_floats = [&f](size_t n) {
      float* p = f;
      f += n;
      return p;
    };
    part->positions = take_floats(vc * 3 * copies);
    part->normals = take_floats(vc * 3 * copies);
    part->tangents = take_floats(vc * 3 * copies);
    part->texcoords = take_floats(vc * 2);
    part->env_texcoords = reflective ? take_floats(vc * 2) : nullptr;
    part->bone_weights = bone_count > 0 ? take_floats(vc * 4) : nullptr;
    // The integers follow the floats directly because both are four bytes wide; the name comes
    // last as characters need no alignment.
    int32_t* n = reinterpret_cast<int32_t*>(f);
    part->bone_indices = bone_count > 0 ? n : nullptr;
    if (bone_count > 0) n += vc * 4;
    part->triangles = n;
    n += tc * 3;
    part->name = reinterpret_cast<char*>(n);
    std::memcpy(part->name, name, name_bytes);

    part->next = nullptr;
    part->generation = 0;
    part->reflective = reflective ? 1 : 0;
    part->display_list = 0;
    part->vertex_count = h.vertex_count;
    part->triangle_count = h.triangle_count;
    part->bone_count = bone_count > 0 ? bone_count : 0;
    part->red = h.red;
    part->green = h.green;
    part->blue = h.blue;
    // The brightness read from the file counts only for negative modes; for mode 0 or more it is
    // replaced by 1.
    part->brightness = h.mode >= 0.0f ? 1.0f : h.brightness;
    part->mode = h.mode;
    part->lod_distance = 0.0f;
    part->next_lod = nullptr;

    for (size_t i = 0; i < vc; ++i) {
      const vertex_scratch& v = array_get<vertex_scratch>(&vertices, static_cast<int32_t>(i));
      std::memcpy(part->positions + i * 3, v.position, sizeof v.position);
      std::memcpy(part->normals + i * 3, v.normal, sizeof v.normal);
      std::memcpy(part->texcoords + i * 2, v.uv, sizeof v.uv);
      if (reflective) std::memcpy(part->env_texcoords + i * 2, v.uv, sizeof v.uv);
      if (bone_count > 0) {
        // The second half of each array is the bind pose, so vertex i is also stored at vc + i.
        // Tangents are missing here because mesh_tangents fills both of their halves.
        std::memcpy(part->positions + (vc + i) * 3, v.position, sizeof v.position);
        std::memcpy(part->normals + (vc + i) * 3, v.normal, sizeof v.normal);
        std::memcpy(part->bone_weights + i * 4, v.weight, sizeof v.weight);
        std::memcpy(part->bone_indices + i * 4, v.bone, sizeof v.bone);
      }
    }
    if (tc > 0) std::memcpy(part->triangles, triangles.data, tc * sizeof(triangle_scratch));
    // Needs positions, normals, texture coordinates and triangles in place, and must precede the
    // display list, which captures the arrays as they are when it is compiled.
    mesh_tangents(part);
    mesh_compile_display_list(part);
  }
  array_free(&vertices);
  array_free(&triangles);
  return part;
}

// The legacy layout: counts, then eight floats a vertex, then the triangles; one white lit part of exponent 32.
mesh_part* read_legacy(stream* s, const char* name, int32_t* damaged) {
  part_header h = {32.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0, 0};
  if (stream_scanf(s, "%d %d", &h.vertex_count, &h.triangle_count) != 2) return nullptr;
  return read_part_body(s, name, h, 0, damaged);
}

// A unit vector perpendicular to n (any one), for a tangent that summed to nothing.
void perpendicular(const float* n, float* out) {
  // Takes the x axis as helper unless n lies close to it, then the y axis, so the cross product of
  // a unit normal cannot vanish. For n = (0, 0, 1) the result is (0, 1, 0).
  float ax = std::fabs(n[0]) < 0.9f ? 1.0f : 0.0f, ay = 1.0f - ax;
  // out = n x a
  out[0] = n[1] * 0.0f - n[2] * ay;
  out[1] = n[2] * ax - n[0] * 0.0f;
  out[2] = n[0] * ay - n[1] * ax;
  float length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
  if (length > 0.0f) {
    for (int k = 0; k < 3; ++k) out[k] /= length;
  } else {
    // Reached for a zero normal, to which no direction is perpendicular; the x axis at least has
    // unit length.
    out[0] = 1.0f;
    out[1] = out[2] = 0.0f;
  }
}

}  // namespace

mesh_part* model_read_part(stream* s, const char* name, int32_t bone_count, int32_t* damaged) {
  int32_t damaged_here = 0;
  part_header h = {};
  mesh_part* part = nullptr;
  // Fewer than seven values is also how the end of the parts shows: the result is null with
  // damaged_here still 0.
  if (stream_scanf(s, "%f %f %f %f %f %d %d", &h.mode, &h.brightness, &h.red, &h.green, &h.blue, &h.vertex_count,
                   &h.triangle_count) == 7)
    part = read_part_body(s, name, h, bone_count, &damaged_here);
  if (damaged) *damaged = damaged_here;
  return part;
}

model_record* model_read_file(const char* name) {
  stream* s = file_open(name, "rb");
  if (!s) return nullptr;
  model_record* model = model_read_stream(s, name);
  file_close(s);
  return model;
}

model_record* model_read_stream(stream* s, const char* name) {
  model_record* model = nullptr;
  int32_t damaged = 0;
  int32_t version = 0;
  // Peeking leaves the first character in the stream, so a legacy file still has its vertex count
  // intact for read_legacy.
  if (stream_peekc(s) == 'Q' && stream_scanf(s, "QM%d", &version) == 1) {
    int32_t bone_count = 0;
    bool readable = version == 1 || version == 2;
    if (version == 2) {
      char skeleton[1024];
      // The word after the bone count is read only to move past it to the first part. The width
      // 1023 leaves room for the terminator.
      readable = stream_scanf(s, "%d %1023s", &bone_count, skeleton) == 2;
      if (readable && (bone_count < 0 || bone_count > MAX_BONE)) {
        report_damaged(name, "bone count out of range");
        readable = false;
      }
    }
    mesh_part* last = nullptr;
    while (readable) {
      mesh_part* part = model_read_part(s, name, bone_count, &damaged);
      if (!part) break;
      if (last) last->next = part;
      else model = part;
      last = part;
      // The head of the chain carries the flag for the whole model, so it is set there even when a
      // later part is the reflective one.
      if (part->reflective) model->reflective = 1;
    }
  } else {
    model = read_legacy(s, name, &damaged);
  }
  if (damaged) {
    while (model) {
      // The link lives inside the block about to be freed, so it is read first.
      mesh_part* next = model->next;
      mesh_part_free(model);
      model = next;
    }
  }
  return model;
}

// Adds each triangle's tangent to its three corners and normalises the sums, which smooths
// tangents across shared vertices. It reads the current positions but also stores the result as
// bind pose, so a skinned part must not have been posed yet.
void mesh_tangents(mesh_part* part) {
  const int32_t vc = part->vertex_count;
  float* t = part->tangents;
  std::memset(t, 0, sizeof(float) * 3 * static_cast<size_t>(vc));
  for (int32_t k = 0; k < part->triangle_count; ++k) {
    const int32_t* tri = part->triangles + k * 3;
    const float* p0 = part->positions + tri[0] * 3;
    const float* p1 = part->positions + tri[1] * 3;
    const float* p2 = part->positions + tri[2] * 3;
    const float* t0 = part->texcoords + tri[0] * 2;
    const float* t1 = part->texcoords + tri[1] * 2;
    const float* t2 = part->texcoords + tri[2] * 2;
    float e1[3], e2[3], tangent[3];
    for (int c = 0; c < 3; ++c) {
      e1[c] = p1[c] - p0[c];
      e2[c] = p2[c] - p0[c];
    }
    float du1 = t1[0] - t0[0], dv1 = t1[1] - t0[1];
    float du2 = t2[0] - t0[0], dv2 = t2[1] - t0[1];
    // Solves e1 = du1 T + dv1 B and e2 = du2 T + dv2 B for T and B; d is the determinant. With e1
    // = (2, 0, 0), e2 = (0, 2, 0) and texture steps (1, 0) and (0, 1), d is 1 and T is (2, 0, 0).
    float d = du1 * dv2 - du2 * dv1;
    if (std::fabs(d) >= TANGENT_EPSILON) {
      float b[3];
      for (int c = 0; c < 3; ++c) {
        tangent[c] = (e1[c] * dv2 - e2[c] * dv1) / d;
        b[c] = (e2[c] * du1 - e1[c] * du2) / d;
      }
      float txb[3] = {tangent[1] * b[2] - tangent[2] * b[1], tangent[2] * b[0] - tangent[0] * b[2],
                      tangent[0] * b[1] - tangent[1] * b[0]};
      float face[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
      // Mirrored texturing makes T x B oppose the face normal. With du1 = -1 in the example above,
      // T comes out as (-2, 0, 0) and is turned back to (2, 0, 0), so mirrored neighbours do not
      // cancel at shared vertices.
      if (txb[0] * face[0] + txb[1] * face[1] + txb[2] * face[2] <= 0.0f)
        for (float& c : tangent) c = -c;
    } else {
      float l1 = e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2];
      float l2 = e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2];
      // The texture mapping gives no direction here, so the longer edge does, e2 on a tie. Its
      // tiny length lets ordinary tangents at the same vertex outweigh it, yet it still decides
      // when nothing else contributes.
      if (l2 >= l1 && l2 > 0.0f) {
        float scale = TANGENT_EPSILON / std::sqrt(l2);
        for (int c = 0; c < 3; ++c) tangent[c] = e2[c] * scale;
      } else if (l1 > l2) {
        float scale = TANGENT_EPSILON / std::sqrt(l1);
        for (int c = 0; c < 3; ++c) tangent[c] = e1[c] * scale;
      } else {
        tangent[0] = TANGENT_EPSILON;
        tangent[1] = tangent[2] = 0.0f;
      }
    }
    for (int corner = 0; corner < 3; ++corner)
      for (int c = 0; c < 3; ++c) t[tri[corner] * 3 + c] += tangent[c];
  }
  for (int32_t i = 0; i < vc; ++i) {
    float* v = t + i * 3;
    float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f) {
      for (int c = 0; c < 3; ++c) v[c] /= length;
    } else {
      // Contributions can cancel exactly, and a vertex used by no triangle has none.
      perpendicular(part->normals + i * 3, v);
    }
  }
  if (part->bone_count > 0) std::memcpy(t + vc * 3, t, sizeof(float) * 3 * static_cast<size_t>(vc));
}

void mesh_compile_display_list(mesh_part* part) {
  part->display_list = 0;
  // Without the programs, mesh_skin rewrites the arrays of a skinned part, and a list would keep
  // replaying the old values.
  if (gl_headless || (!shaders_in_use && (part->bone_count > 0 || part->mode < 0.0f))) return;
  GLuint list = glGenLists(1);
  if (list == 0) return;
  glNewList(list, GL_COMPILE);
  mesh_draw_arrays(part);
  glEndList();
  // Stored only once the list is complete, so display_list is still 0 while mesh_draw_arrays
  // records. It also stays 0 when no list name could be had.
  part->display_list = list;
}

void mesh_part_free(mesh_part* part) {
  if (!part) return;
  // A part loaded headless has list 0, so freeing it makes no GL call.
  if (part->display_list) glDeleteLists(part->display_list, 1);
  std::free(part);
}
