// Statues: adding one with its model, pictures and shape, the orientation rule, and the "statues" file.
#include "track/statues.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/array.h"
#include "base/intern.h"
#include "base/math_constants.h"
#include "base/message_line.h"
#include "base/stream.h"
#include "base/stream_scanf.h"
#include "base/suffix.h"
#include "graphics/model_cache.h"
#include "graphics/shader_programs.h"
#include "graphics/texture_cache.h"
#include "physics/collision_shape.h"
#include "terrain/finite_values.h"
#include "terrain/track_names.h"
#include "track/object_ground.h"
#include "track/track_files.h"

// Statues are kept in one table, filled by direct calls or from a text file, and written back to
// the same format. Adding one loads its model, pictures and collision shape, then derives its
// height and axes from the ground below. What is saved is the offset above the ground and not the
// height, so a statue follows the terrain when it is read again. Moving one means changing its
// position and then reseating it, which repeats the ground step alone.
growable_array statue_table = {};
int32_t first_editable_statue = 0;

namespace {

int ends_with(const char* text, const char* tail) {
  size_t n = std::strlen(text), m = std::strlen(tail);
  return n >= m && std::strcmp(text + n - m, tail) == 0;
}

// The first of name's tail replaced by each of three endings that loads; 0 when none does.
texture_id first_of(const char* name, const char* tail, const char* const endings[3]) {
  // The order of the endings is the order of preference, and loading stops at the first hit.
  for (int i = 0; i < 3; ++i) {
    texture_id id = texture_load_with_suffix(name, tail, endings[i]);
    if (id) return id;
  }
  return 0;
}

// The normal (kind "_norm") or specular (kind "_spec") map of a statue's picture, else of its model's name.
texture_id companion_map(const char* texture, const char* model, const char* kind) {
  char plain[3][32], repeat[3][32];
  const char* extensions[3] = {".seq", ".png", ".ppm"};
  const char* plain_endings[3];
  const char* repeat_endings[3];
  for (int i = 0; i < 3; ++i) {
    std::snprintf(plain[i], sizeof plain[i], "%s%s", kind, extensions[i]);
    std::snprintf(repeat[i], sizeof repeat[i], "%s-repeat%s", kind, extensions[i]);
    plain_endings[i] = plain[i];
    repeat_endings[i] = repeat[i];
  }
  texture_id id = 0;
  // A repeating picture keeps its "-repeat" mark behind the kind: "wall-repeat.png" is cut at its
  // last dash, and "wall_norm-repeat.seq" is the first name tried for "_norm".
  if (ends_with(texture, "-repeat.png") || ends_with(texture, "-repeat.ppm") || ends_with(texture, "-repeat.seq")) {
    id = first_of(texture, std::strrchr(texture, '-'), repeat_endings);
  } else {
    const char* dot = std::strrchr(texture, '.');
    if (!dot) return 0;  // nothing to split the picture name at: no map, and the model is not tried
    id = first_of(texture, dot, plain_endings);
  }
  // The model's name is tried with the plain endings even when the picture is a repeating one.
  if (!id && model) {
    const char* dot = std::strrchr(model, '.');
    if (dot) id = first_of(model, dot, plain_endings);
  }
  return id;
}

const char* name_or_null(const char* name) { return name ? name : "null"; }

}  // namespace

void statues_create() {
  statue_table = array_create(sizeof(statue));
  first_editable_statue = 0;
}

void statues_free() {
  for (int32_t i = 0; i < statue_table.count; ++i) {
    statue& s = array_get<statue>(&statue_table, i);
    // Just the shape is freed here, because the statue holds its own copy while the model belongs
    // to the cache.
    std::free(s.shape);
    s.shape = nullptr;
  }
  array_free(&statue_table);
  first_editable_statue = 0;
}

texture_id texture_load_with_suffix(const char* name, const char* tail, const char* new_tail) {
  char* derived = replace_suffix(name, tail, new_tail);
  if (!derived) return 0;
  texture_id id = texture_load(derived);
  std::free(derived);
  return id;
}

void terrain_aligned_frame(float frame[9], float x, float z, float heading) {
  if (heading >= STATUE_FAR_HEADING) {
    static const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(frame, identity, sizeof identity);
    return;
  }
  // This is the horizontal x axis the heading asks for: heading 0 gives (1, 0, 0), a quarter turn
  // gives (0, 0, -1).
  float a[3] = {std::cos(heading), 0.0f, -std::sin(heading)};
  float up[3] = {0.0f, 1.0f, 0.0f};
  if (heading > -(2 * PI_F)) {
    // The steps are measured after float rounding, so the slope is divided by the distance really
    // covered when x or z is large.
    float dx = (x + 1.0f) - x, dz = (z + 1.0f) - z;
    float h0 = track_ground_height(x, z);
    float hx = track_ground_height(x + 1.0f, z);
    float hz = track_ground_height(x, z + 1.0f);
    // The up axis is the ground normal, from height differences one unit along x and z. Ground
    // rising 1 per unit of x and level in z gives (-1, 1, 0) before scaling to length 1.
    up[0] = -(hx - h0) * dz;
    up[1] = dx * dz;
    up[2] = -(hz - h0) * dx;
    float length = std::sqrt(up[0] * up[0] + up[1] * up[1] + up[2] * up[2]);
    for (float& c : up) c /= length;
  }
  // The z axis comes from the wanted x axis and up. On a slope the wanted x axis is not square to
  // up, so x is then recomputed from up and z; it needs no scaling because those two are
  // perpendicular unit vectors.
  float zaxis[3] = {a[1] * up[2] - a[2] * up[1], a[2] * up[0] - a[0] * up[2], a[0] * up[1] - a[1] * up[0]};
  float length = std::sqrt(zaxis[0] * zaxis[0] + zaxis[1] * zaxis[1] + zaxis[2] * zaxis[2]);
  for (float& c : zaxis) c /= length;
  float xaxis[3] = {up[1] * zaxis[2] - up[2] * zaxis[1], up[2] * zaxis[0] - up[0] * zaxis[2],
                    up[0] * zaxis[1] - up[1] * zaxis[0]};
  for (int r = 0; r < 3; ++r) {
    frame[3 * r + 0] = xaxis[r];
    frame[3 * r + 1] = up[r];
    frame[3 * r + 2] = zaxis[r];
  }
}

int32_t statue_add(float x, float height_offset, float z, float heading, const char* model, const char* texture,
                   const char* shape) {
  if (!statue_table.data) statues_create();
  statue s = {};
  // A heading of 4 gives a far size of 16; below the limit the field stays 0 and the heading is a
  // plain angle.
  s.far_size = heading >= STATUE_FAR_HEADING ? std::pow(2.0f, heading) : 0.0f;
  s.model_name = model ? intern_string(model) : nullptr;
  s.texture_name = texture ? intern_string(texture) : nullptr;
  s.shape_name = shape ? intern_string(shape) : nullptr;
  if (model) s.model = model_load(model);
  // Pictures are looked up only for a model that loaded, and the two maps only while shaders are
  // in use.
  if (s.model && texture) {
    s.texture = texture_load(texture);
    if (shaders_in_use) {
      s.normal_map = companion_map(texture, model, "_norm");
      s.specular_map = companion_map(texture, model, "_spec");
    }
  }
  if (shape) {
    s.shape = shape_instance(shape);
    // A missing shape is reported but does not stop the statue from being added; it then has
    // nothing to collide with. The name is cut at 900 characters so the message fits its buffer.
    if (!s.shape) {
      char message[1000];
      std::snprintf(message, sizeof message, "Warning: missing shape file %.900s", shape);
      show_message(message);
    }
  }
  s.x = x;
  s.z = z;
  s.height_offset = height_offset;
  s.heading = heading;
  s.y = track_ground_height(x, z) + height_offset;
  terrain_aligned_frame(s.frame, x, z, heading);
  s.contact_tick = 0;
  // If the append fails, no table entry owns the shape copy, so it has to be freed here.
  if (!array_append(&statue_table, &s)) {
    std::free(s.shape);
    return -1;
  }
  return statue_table.count - 1;
}

void statue_reseat(statue* s) {
  s->y = track_ground_height(s->x, s->z) + s->height_offset;
  terrain_aligned_frame(s->frame, s->x, s->z, s->heading);
}

void statues_read(stream* s) {
  float x, offset, z, heading;
  char model[1024], texture[1024], shape[1024];
  // All seven fields must parse and the four numbers must be finite, otherwise reading ends there
  // and the statues already added stay. The width of 1023 leaves room for the terminating zero in
  // each buffer.
  while (stream_scanf(s, "[ %f %f %f ] %f %1023s %1023s %1023s ", &x, &offset, &z, &heading, model, texture,
                      shape) == 7 &&
         all_finite({x, offset, z, heading})) {
    // "null" stands for none, and so does a name that is no "@" data name.
    auto named = [](const char* name) -> const char* { return track_name_ok(name) ? name : nullptr; };
    statue_add(x, offset, z, heading, named(model), named(texture), named(shape));
  }
}

int statues_save() {
  stream* s = track_data_open("statues", "wb");
  if (!s) {
    show_message("Can't open 'statues'\n");
    return 0;
  }
  int written = 1;
  // Statues before first_editable_statue are left out: the start gates are recorded with their
  // slots in "timing_gates", and writing them here too would double them on the next load.
  for (int32_t i = first_editable_statue; i < statue_table.count; ++i) {
    const statue& t = array_get<statue>(&statue_table, i);
    // A failed write clears the flag for good, while the loop carries on to the end.
    written &= stream_printf(s, "[%f %f %f] %f %s %s %s\n", double(t.x), double(t.height_offset), double(t.z),
                             double(t.heading), name_or_null(t.model_name), name_or_null(t.texture_name),
                             name_or_null(t.shape_name)) > 0;
  }
  // Closing comes first in the test so that the stream is closed even after a failed write.
  if (!file_close(s) || !written) {
    show_message("Error writing 'statues'\n");
    return 0;
  }
  return 1;
}
