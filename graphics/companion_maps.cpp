// Companion maps: the normal and specular maps found beside a texture by the name of their ending.
#include "graphics/companion_maps.h"

#include <cstring>
#include <string>

#include "graphics/shader_programs.h"

namespace {

// Only the last "." ends the stem, so "mud.v2.png" with the normal endings is tried as
// "mud.v2_norm.seq", "mud.v2_norm.png" and "mud.v2_norm.ppm"; the first non-zero id wins. The
// endings array must hold three entries.
texture_id load_with_endings(const char* name, const char* const* endings) {
  if (!name) return 0;
  const char* dot = std::strrchr(name, '.');
  if (!dot) return 0;
  const std::string stem(name, dot);
  for (int i = 0; i < 3; ++i)
    if (texture_id id = texture_load((stem + endings[i]).c_str())) return id;
  return 0;
}

texture_id companion_load(const char* first_name, const char* fallback_name, const char* const* endings) {
  if (!shaders_in_use) return 0;
  // A null name, a name without "." and a name whose three files all fail each give 0 here, so
  // each of them leads on to the fallback.
  if (texture_id id = load_with_endings(first_name, endings)) return id;
  return load_with_endings(fallback_name, endings);
}

}  // namespace

texture_id normal_map_load(const char* first_name, const char* fallback_name) {
  static const char* const endings[3] = {"_norm.seq", "_norm.png", "_norm.ppm"};
  return companion_load(first_name, fallback_name, endings);
}

texture_id specular_map_load(const char* first_name, const char* fallback_name) {
  static const char* const endings[3] = {"_spec.seq", "_spec.png", "_spec.ppm"};
  return companion_load(first_name, fallback_name, endings);
}
