// The sky box and environment pictures of the track, with the stock pictures where the track names none.
#include "terrain/sky.h"

#include "graphics/texture_cache.h"

texture_id sky_textures[SKY_BOX_SIDES];
texture_id sky_environment_texture;

void sky_reset() {
  for (texture_id& id : sky_textures) id = 0;
  sky_environment_texture = 0;
}

void sky_load_defaults() {
  static const char* const stock[SKY_BOX_SIDES] = {"@sky-n.ppm", "@sky-e.ppm", "@sky-s.ppm", "@sky-w.ppm",
                                                   "@sky-u.ppm"};
  for (int32_t i = 0; i < SKY_BOX_SIDES; ++i)
    if (!sky_textures[i]) sky_textures[i] = texture_load(stock[i]);
  if (!sky_environment_texture) sky_environment_texture = texture_load("@sky-env.ppm");
}
