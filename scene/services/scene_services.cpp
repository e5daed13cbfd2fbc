// Storage of the scene records that lower floors read or add to; the scene frame itself fills them.
#include "scene/scene_services.h"

scene_camera_record scene_camera = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
                                    {0.0f, 0.0f, 0.0f}};
render_stats_record render_stats = {};
float screen_half_extent[2] = {0.0f, 0.0f};
