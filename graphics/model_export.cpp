// Writing a model part as a ray-tracer "mesh2" block: vertices, normals, texture coordinates and face indices.
#include "graphics/model_export.h"

#include <charconv>

#include "base/stream.h"
#include "platform/quav_log.h"

namespace {

// A number as "%f" writes it in the C locale: six decimals, "." as the decimal point.
struct fixed6 {
  char text[64];
  explicit fixed6(float value) {
    auto result = std::to_chars(text, text + sizeof text - 1, static_cast<double>(value), std::chars_format::fixed, 6);
    *result.ptr = 0;
  }
};

// Writes "\t<name> {\n", the count, the entries of three (or two) floats, "\t}\n".
bool write_vectors(stream* s, const char* block, const float* values, int32_t count, int components) {
  if (stream_printf(s, "\t%s {\n\t\t%d\n", block, count) < 0) return false;
  for (int32_t i = 0; i < count; ++i) {
    const char* separator = i + 1 < count ? "," : "";
    const float* v = values + i * components;
    int written = components == 3 ? stream_printf(s, "\t\t<%s,%s,%s>%s\n", fixed6(v[0]).text, fixed6(v[1]).text,
                                                  fixed6(v[2]).text, separator)
                                  : stream_printf(s, "\t\t<%s,%s>%s\n", fixed6(v[0]).text, fixed6(v[1]).text, separator);
    if (written < 0) return false;
  }
  return stream_printf(s, "\t}\n") >= 0;
}

bool write_faces(stream* s, const int32_t* triangles, int32_t count) {
  if (stream_printf(s, "\tface_indices {\n\t\t%d\n", count) < 0) return false;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t* t = triangles + i * 3;
    if (stream_printf(s, "\t\t<%d,%d,%d>%s\n", t[0], t[1], t[2], i + 1 < count ? "," : "") < 0) return false;
  }
  return stream_printf(s, "\t}\n") >= 0;
}

}  // namespace

int mesh_write_pov(const mesh_part* part, stream* s) {
  if (part->vertex_count <= 0) return 1;
  bool ok = stream_printf(s, "mesh2 {\n") >= 0 &&
            write_vectors(s, "vertex_vectors", part->positions, part->vertex_count, 3) &&
            write_vectors(s, "normal_vectors", part->normals, part->vertex_count, 3) &&
            write_vectors(s, "uv_vectors", part->texcoords, part->vertex_count, 2) &&
            write_faces(s, part->triangles, part->triangle_count) && stream_printf(s, "}\n") >= 0 &&
            stream_flush(s) == 0;
  if (!ok) quav_log("Can't write the mesh of %.900s\n", part->name);
  return ok ? 1 : 0;
}
