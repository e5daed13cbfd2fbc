// Storage of the ground's render settings; the settings set them at start-up.
#include "terrain/ground_settings.h"

int32_t render_texture = 2;
int32_t terrain_normal_maps_on = 0;
int32_t ground_texture_dim = 2;
int32_t ground_texture_skip = 1;
float ground_detail_tolerance = 0.0025f;
int32_t ground_mipmaps = 1;
