// The track as a ray-tracer scene, "track.pov": the statue meshes, the statues, the billboards and the ground.
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/array.h"
#include "base/stream.h"
#include "editor/editor_files.h"
#include "editor/editor_state.h"
#include "graphics/model.h"
#include "graphics/model_export.h"
#include "graphics/texture_cache.h"
#include "terrain/terrain.h"
#include "track/billboards.h"
#include "track/statues.h"
#include "track/track_files.h"

namespace {

// A number as "%f" writes it in the C locale, whatever the process's locale.
struct fixed6 {
  // The largest float takes 39 digits, and sign, point and six decimals bring it to 47 characters,
  // so the conversion cannot run out of room.
  char text[64];
  explicit fixed6(float value) {
    // to_chars writes no terminator, so one byte is held back for it. The text lives inside the
    // object: a temporary's pointer holds only until the end of the statement that made it.
    auto result = std::to_chars(text, text + sizeof text - 1, double(value), std::chars_format::fixed, 6);
    *result.ptr = 0;
  }
};

// The scene language's reserved words that a picture or model name could spell, and the scene's own names.
const char* const RESERVED[] = {
    "aa_level", "aa_threshold", "abs", "absorption", "accuracy", "acos", "acosh", "adaptive", "adc_bailout",
    "agate", "all", "alpha", "ambient", "angle", "aperture", "arc_angle", "area_light", "array", "asc", "asin",
    "asinh", "assumed_gamma", "atan", "atan2", "atanh", "average", "background", "bezier_spline", "bicubic_patch",
    "billboards", "black_hole", "blob", "blue", "blur_samples", "bounded_by", "box", "boxed", "bozo", "break",
    "brick", "brilliance", "bumps", "bump_map", "bump_size", "camera", "case", "caustics", "ceil", "checker",
    "chr", "clipped_by", "clock", "color", "color_map", "colour", "colour_map", "component", "composite",
    "concat", "cone", "confidence", "conic_sweep", "contained_by", "control0", "control1", "cos", "cosh",
    "count", "crackle", "crand", "cube", "cubic", "cubic_spline", "cylinder", "cylindrical", "debug", "declare",
    "default", "degrees", "dents", "difference", "diffuse", "direction", "disc", "distance", "div", "dust",
    "else", "emission", "end", "error", "exp", "expand_thresholds", "exponent", "exterior", "extinction",
    "face_indices", "fade_distance", "fade_power", "falloff", "false", "file_exists", "filter", "finish",
    "fisheye", "flatness", "flip", "floor", "focal_point", "fog", "fog_alt", "fog_offset", "fog_type", "for",
    "frequency", "function", "gif", "global_settings", "gradient", "granite", "gray", "green", "ground",
    "height_field", "hexagon", "hollow", "hypercomplex", "if", "ifdef", "iff", "ifndef", "image_map",
    "include", "int", "interior", "interpolate", "intersection", "inverse", "ior", "irid", "jitter", "jpeg",
    "julia_fractal", "lathe", "leopard", "light_source", "linear_spline", "local", "location", "log",
    "look_at", "looks_like", "macro", "mandel", "map_type", "marble", "material", "material_map", "matrix",
    "max", "media", "merge", "mesh", "mesh2", "metallic", "min", "mod", "normal", "normal_map",
    "normal_vectors", "object", "octaves", "off", "omega", "on", "onion", "open", "orthographic", "panoramic",
    "parametric", "pattern", "perspective", "pgm", "phase", "phong", "pi", "pigment", "pigment_map", "planar",
    "plane", "png", "point_at", "poly", "polygon", "pot", "pow", "ppm", "prism", "quadric", "quartic",
    "radial", "radiosity", "radius", "rainbow", "rand", "range", "ratio", "read", "red", "reflection",
    "refraction", "render", "repeat", "rgb", "rgbf", "rgbft", "rgbt", "right", "ripples", "rotate",
    "roughness", "samples", "scale", "scattering", "seed", "select", "shadowless", "sin", "sinh", "sky",
    "sky_sphere", "slope", "smooth", "smooth_triangle", "sor", "specular", "sphere", "spherical", "spiral1",
    "spiral2", "spotlight", "spotted", "sqr", "sqrt", "statues", "str", "strcmp", "strength", "string",
    "strlen", "strlwr", "strupr", "sturm", "substr", "superellipsoid", "switch", "t", "tan", "tanh", "text",
    "texture", "texture_map", "tga", "thickness", "tiff", "tile2", "tiles", "tolerance", "toroidal", "torus",
    "transform", "translate", "transmit", "triangle", "true", "ttf", "turbulence", "u", "union", "up",
    "use_color", "use_index", "uv_indices", "uv_mapping", "uv_vectors", "v", "val", "vaxis_rotate", "vcross",
    "vdot", "version", "vertex_vectors", "vlength", "vnormalize", "vrotate", "warning", "warp", "water_level",
    "waves", "while", "width", "wood", "wrinkles", "write", "x", "y", "yes", "z", "no"};

// An exact, case-sensitive match: "box" is reserved, "Box" is not.
bool reserved(const std::string& id) {
  for (const char* word : RESERVED)
    if (id == word) return true;
  return false;
}

// Turns a file name into an identifier: an '@' in front, the folders and the last extension go,
// and other odd characters become '_'. The last slash itself is kept and becomes '_', so
// "@trees/oak.png" gives "_oak", while "oak.png" gives "oak". Different names can give the same
// result; identifier_table sorts that out.
std::string identifier_of(const char* name) {
  if (!name) return "_";
  if (*name == '@') ++name;
  const char* start = std::strrchr(name, '/');
  if (!start) start = name;
  // Searched from the last slash on, so a dot in a folder name does not cut the name short.
  const char* end = std::strrchr(start, '.');
  if (!end) end = start + std::strlen(start);
  std::string id;
  // An identifier cannot begin with a digit: "01.png" becomes "_01".
  if (start < end && *start >= '0' && *start <= '9') id += '_';
  for (const char* p = start; p < end; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    // Plain ASCII ranges keep the result independent of the locale; each byte of a multi-byte
    // character becomes its own '_'.
    id += ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) ? char(c) : '_';
  }
  // A name such as ".png" has nothing before its extension.
  if (id.empty()) id = "_";
  return id;
}

// The names given out in one export: each distinct name gets its own identifier, never a reserved word.
struct identifier_table {
  // Parallel lists: ids[i] belongs to names[i], so both must grow together.
  std::vector<std::string> names, ids;
  // The same name gets the same identifier each time, which lets an object refer back to its
  // declaration. The reference points into ids and may dangle once another new name is added, so
  // use it at once.
  const std::string& of(const char* name) {
    const std::string key = name ? name : "";
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == key) return ids[i];
    const std::string base = identifier_of(name);
    std::string id = base;
    // "box.png" becomes "box_2" because "box" is reserved; "a/oak.png" and "b/oak.png" become
    // "_oak" and "_oak_2".
    for (int n = 2; reserved(id) || taken(id); ++n) id = base + "_" + std::to_string(n);
    names.push_back(key);
    ids.push_back(id);
    return ids.back();
  }
  // Looks through the identifiers given out, not the base names, since a file called "oak_2.png"
  // may already hold a suffixed form.
  bool taken(const std::string& id) const {
    for (const std::string& other : ids)
      if (other == id) return true;
    return false;
  }
};

// A name inside a scene string: backslashes and quotes escaped, control characters as "_".
std::string quoted_text(const char* name) {
  // The name must not be null. Bytes from 128 up pass through unchanged.
  std::string out;
  for (const char* p = name; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\\' || c == '"') out += '\\';
    out += c < 32 || c == 127 ? '_' : char(c);
  }
  return out;
}

// A part needs both vertices and triangles to count. Callers test this before write_model, which
// would otherwise write a union with nothing in it.
bool has_vertices(const mesh_part* m) {
  for (; m; m = m->next)
    if (m->vertex_count > 0 && m->triangle_count > 0) return true;
  return false;
}

// The model's parts with vertices: one mesh2 block, or a union of them.
bool write_model(stream* s, const mesh_part* model) {
  int parts = 0;
  // The same test as in has_vertices and in the loop below; the three must agree, or the braces
  // and the meshes no longer match.
  for (const mesh_part* m = model; m; m = m->next) parts += m->vertex_count > 0 && m->triangle_count > 0;
  // A single part needs no wrapper, so the test short-circuits and nothing is printed.
  bool ok = parts == 1 || stream_printf(s, "union {\n") >= 0;
  for (const mesh_part* m = model; m && ok; m = m->next)
    if (m->vertex_count > 0 && m->triangle_count > 0) ok = mesh_write_pov(m, s) == 1;
  return ok && (parts == 1 || stream_printf(s, "}\n") >= 0);
}

// The name of the texture in the cache comes first, then the one stored with the statue. The
// result may be null, and the statue is then written without a texture.
const char* statue_picture(const statue& t) {
  const char* name = texture_name(t.texture);
  return name ? name : t.texture_name;
}

// Works in two passes, because the scene language needs a name declared before it is used: first
// each model's mesh, then one object per statue that refers to it.
bool write_statues(stream* s, identifier_table* ids) {
  const int32_t count = statue_table.count;
  std::vector<char> declared(size_t(count > 0 ? count : 0), 0);
  bool ok = true;
  for (int32_t i = 0; i < count && ok; ++i) {
    const statue& t = array_get<statue>(&statue_table, i);
    if (declared[size_t(i)] || !t.model || !has_vertices(t.model)) continue;
    // Must be chosen exactly as in the second pass, or an object would name a mesh that was never
    // declared.
    const char* name = t.model_name ? t.model_name : t.model->name;
    // Marks this statue and the later ones with the same model name, so the first one's mesh
    // serves them all: names A, B, A give two declarations.
    for (int32_t k = i; k < count; ++k) {
      const statue& other = array_get<statue>(&statue_table, k);
      const char* other_name = other.model_name ? other.model_name : (other.model ? other.model->name : nullptr);
      if (other.model && other_name && name && std::strcmp(other_name, name) == 0) declared[size_t(k)] = 1;
    }
    ok = stream_printf(s, "#declare %s = ", ids->of(name).c_str()) >= 0 && write_model(s, t.model);
  }
  ok = ok && stream_printf(s, "#declare statues = union {\n") >= 0;
  for (int32_t i = 0; i < count && ok; ++i) {
    const statue& t = array_get<statue>(&statue_table, i);
    // Skips the same statues as the first pass, as they have no mesh to refer to.
    if (!t.model || !has_vertices(t.model)) continue;
    const char* name = t.model_name ? t.model_name : t.model->name;
    ok = stream_printf(s, "\tobject {\n\t\t%s\n", ids->of(name).c_str()) >= 0;
    if (const char* picture = statue_picture(t); picture && ok) {
      const size_t n = std::strlen(picture);
      // Only a name ending in ".ppm" with something before it is written as ppm; all others are
      // written as png.
      const char* kind = n > 4 && std::strcmp(picture + n - 4, ".ppm") == 0 ? "ppm" : "png";
      const char* bare = picture[0] == '@' ? picture + 1 : picture;
      // The negative y scale turns the picture upside down to suit the mesh's texture coordinates.
      ok = stream_printf(s, "\t\ttexture { uv_mapping pigment { image_map { %s \"%s\"} } scale <1,-1,1> }\n", kind,
                         quoted_text(bare).c_str()) >= 0;
    }
    const float* f = t.frame;
    // The scene language multiplies row vectors, so the frame is written transposed: f[0], f[1]
    // and f[2] together give the new x. The matrix carries no offset; the position follows as a
    // separate translate, after the rotation.
    ok = ok &&
         stream_printf(s, "\t\tmatrix <%s,%s,%s,%s,%s,%s,%s,%s,%s,0,0,0>\n", fixed6(f[0]).text, fixed6(f[3]).text,
                       fixed6(f[6]).text, fixed6(f[1]).text, fixed6(f[4]).text, fixed6(f[7]).text,
                       fixed6(f[2]).text, fixed6(f[5]).text, fixed6(f[8]).text) >= 0 &&
         stream_printf(s, "\t\ttranslate <%s,%s,%s>\n\t}\n", fixed6(t.x).text, fixed6(t.y).text,
                       fixed6(t.z).text) >= 0;
  }
  return ok && stream_printf(s, "}\n") >= 0;
}

// Each billboard is written as a macro call, "name()", moved to its position. Sharing the table
// with the statues keeps a picture "oak.png" from taking the identifier of a model with another
// extension.
bool write_billboards(stream* s, identifier_table* ids) {
  bool ok = stream_printf(s, "#declare billboards = union {\n") >= 0;
  for (int32_t i = 0; i < billboard_table.count && ok; ++i) {
    const billboard& b = array_get<billboard>(&billboard_table, i);
    const char* name = texture_name(b.texture);
    if (!name) name = b.picture_name;
    // Without either name there is no macro to call, so the billboard is left out.
    if (!name) continue;
    ok = stream_printf(s, "object {\n\t%s()\n\ttranslate <%s,%s,%s>\n}\n", ids->of(name).c_str(), fixed6(b.x).text,
                       fixed6(b.y).text, fixed6(b.z).text) >= 0;
  }
  return ok && stream_printf(s, "}\n") >= 0;
}

// A null terrain gives a ground of size and height 0.
bool write_ground(stream* s, const terrain_record* t) {
  const float size = t ? t->terrain_size : 0.0f;
  const float low = t ? t->min_height : 0.0f, high = t ? t->max_height : 0.0f;
  return stream_printf(s, "#declare ground = height_field {\n\tpng \"terrain.png\"\n") >= 0 &&
         stream_printf(s, "\tscale <1, 1, -1>\n\ttranslate <0, 0, 1>\n\tscale <%s,%s,%s>\n", fixed6(size).text,
                       fixed6(high - low).text, fixed6(size).text) >= 0 &&
         stream_printf(s, "\ttranslate <0,%s,0>\n}\n", fixed6(low).text) >= 0;
}

}  // namespace

// Writes the bare form, without the table's check for reserved words or its numbered suffixes.
void pov_identifier(stream* s, const char* name) { stream_puts(s, identifier_of(name).c_str()); }

// Returns 1 when everything was written and the file closed well, otherwise 0. A failed write
// skips the remaining sections.
int pov_export() {
  stream* s = track_data_open("track.pov", "wb");
  if (!s) return 0;
  identifier_table ids;
  bool ok = true;
  // With no statues, "statues" is not declared at all, whereas "billboards" is declared even when
  // empty.
  if (statue_table.count > 0) ok = write_statues(s, &ids);
  ok = ok && write_billboards(s, &ids) && write_ground(s, editor_state.terrain);
  // Closed on its own line so that a failed write still releases the file; the result counts too,
  // as buffered data may fail only here.
  const int closed = file_close(s);
  return ok && closed ? 1 : 0;
}
