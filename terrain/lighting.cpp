// The track lighting record and its reader: sun, ambient, planes, fog, sky pictures and lens flare lines.
#include "terrain/lighting.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/message_line.h"
#include "base/stream.h"
#include "graphics/texture_cache.h"
#include "terrain/finite_values.h"
#include "terrain/lens_flare.h"
#include "terrain/sky.h"

namespace {

constexpr track_lighting_record lighting_defaults = {
    {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {0.5f, 0.5f, 0.5f}, {0.2f, 0.2f, 0.2f}, 0.25f, 5000.0f, 0};

// The picture name of an argument: the rest of the line, without a carriage return that ends it.
void picture_name(const char* argument, char* out, size_t size) {
  std::snprintf(out, size, "%s", argument);
  size_t n = std::strlen(out);
  if (n > 0 && out[n - 1] == '\r') out[n - 1] = 0;
}

// Reads up to three numbers of " [ x y z ] " into v; a value that is not finite leaves its entry as it was.
void read_vector(const char* argument, float* v) {
  float read[3] = {v[0], v[1], v[2]};
  std::sscanf(argument, " [ %f %f %f ] ", &read[0], &read[1], &read[2]);
  for (int k = 0; k < 3; ++k)
    if (all_finite({read[k]})) v[k] = read[k];
}

// One number; a value that is not finite leaves it as it was.
void read_number(const char* argument, float* out) {
  float value;
  if (std::sscanf(argument, "%f", &value) == 1 && all_finite({value})) *out = value;
}

// One line: 1 to go on reading, 0 when an unknown keyword ends the file.
int lighting_line(char* line, flare_source* flare) {
  char* keyword = line;
  while (*keyword == ' ' || *keyword == '\t') ++keyword;
  if (keyword[0] == '\n' || keyword[0] == 0) return 1;
  char* end = keyword;
  while (*end && *end != ' ' && *end != '\t') ++end;
  char* argument = end;
  while (*argument == ' ' || *argument == '\t') ++argument;
  if (char* feed = std::strchr(argument, '\n')) *feed = 0;
  *end = 0;

  track_lighting_record& l = track_lighting;
  static const char* const vector_keys[] = {"sun_vector", "sun_color", "ambient", "global_ambient"};
  float* const vectors[] = {l.sun_vector, l.sun_colour, l.ambient, l.global_ambient};
  for (int i = 0; i < 4; ++i)
    if (std::strcmp(keyword, vector_keys[i]) == 0) {
      read_vector(argument, vectors[i]);
      return 1;
    }
  static const char* const sky_keys[] = {"sky_n", "sky_e", "sky_s", "sky_w", "sky_u", "sky_env"};
  for (int i = 0; i < 6; ++i)
    if (std::strcmp(keyword, sky_keys[i]) == 0) {
      char name[1024];
      picture_name(argument, name, sizeof name);
      texture_id id = texture_load(name);
      if (i < SKY_BOX_SIDES)
        sky_textures[i] = id;
      else
        sky_environment_texture = id;
      return 1;
    }
  if (std::strcmp(keyword, "flare_element") == 0) {
    float u, v, r, g, b, size;
    char name[1024];
    if (flare->element_count < FLARE_ELEMENTS &&
        std::sscanf(argument, " [ %f %f ] [ %f %f %f ] %f %1023s", &u, &v, &r, &g, &b, &size, name) == 7 &&
        all_finite({u, v, r, g, b, size})) {
      int32_t e = flare->element_count++;
      flare->offsets[e][0] = u, flare->offsets[e][1] = v;
      flare->colours[e][0] = r, flare->colours[e][1] = g, flare->colours[e][2] = b;
      flare->sizes[e] = size;
      flare->textures[e] = texture_load(name);
    }
    return 1;
  }
  if (std::strcmp(keyword, "flare_point") == 0 || std::strcmp(keyword, "flare_vector") == 0) {
    read_vector(argument, flare->source);
    flare->is_direction = keyword[6] == 'v' ? 1 : 0;
    lens_flare_append(flare);
    *flare = flare_source_empty();
    return 1;
  }
  if (std::strcmp(keyword, "fog") == 0) {
    float r, g, b, density;
    if (std::sscanf(argument, " [ %f %f %f ] %f ", &r, &g, &b, &density) == 4 && all_finite({r, g, b, density})) {
      fog_colour[0] = r, fog_colour[1] = g, fog_colour[2] = b;
      fog_density = density;
    }
    return 1;
  }
  if (std::strcmp(keyword, "dynamic_lighting") == 0) {
    int value = 0;
    std::sscanf(argument, "%d", &value);
    l.dynamic_lighting = value > 0 ? 1 : 0;
    return 1;
  }
  if (std::strcmp(keyword, "near_plane") == 0) {
    read_number(argument, &l.near_plane);
    return 1;
  }
  if (std::strcmp(keyword, "far_plane") == 0) {
    read_number(argument, &l.far_plane);
    return 1;
  }
  char message[1100];
  std::snprintf(message, sizeof message, "Error reading lighting: Unknown identifier '%.950s'\n", keyword);
  show_message(message);
  return 0;
}

void lighting_finish() {
  track_lighting_record& l = track_lighting;
  // Written so that a value that is not a number ("nan" reads as one) ends at the bound as well.
  if (!(l.near_plane >= 0.0009765625f)) l.near_plane = 0.0009765625f;
  if (l.near_plane > 0.875f) l.near_plane = 0.875f;
  if (!(l.far_plane >= l.near_plane)) l.far_plane = l.near_plane;
  if (l.far_plane > 1048576.0f) l.far_plane = 1048576.0f;
  float* s = l.sun_vector;
  float length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  if (length > 0.0f)  // a sun vector of zero length stays zero (no sunlight) rather than turning into NaN
    for (int i = 0; i < 3; ++i) s[i] /= length;
  sky_load_defaults();
  glFogi(GL_FOG_MODE, GL_EXP);
  glFogf(GL_FOG_DENSITY, fog_density);
  glFogfv(GL_FOG_COLOR, fog_colour);
}

}  // namespace

track_lighting_record track_lighting = lighting_defaults;
float fog_colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
float fog_density = 0.0f;

void lighting_load(const char* name) {
  lens_flare_list_reset();
  track_lighting = lighting_defaults;
  sky_reset();
  fog_density = 0.0f;
  flare_source flare = flare_source_empty();
  stream* s = file_open(name, "rb");
  if (!s) return;
  char line[1024];
  while (stream_gets(s, line, sizeof line))
    if (!lighting_line(line, &flare)) break;
  lighting_finish();
  file_close(s);
}

float depth_to_distance(float d) {
  float n = track_lighting.near_plane, f = track_lighting.far_plane;
  float z = n * f / (f - (f - n) * d);
  return (z - n) / (f - n);
}
