// Adding and deleting the keyframes of the keyframed camera from the console, kept sorted by tick.
#include <cmath>

#include "base/array.h"
#include "race/race_services.h"
#include "scene/cameras.h"
#include "shell/console.h"
#include "shell/settings.h"

namespace {

// The index of the first keyframe whose tick is greater than tick; count when none is.
int32_t first_after(int32_t tick) {
  const camera_keyframe* keys = static_cast<const camera_keyframe*>(camera_keyframes.data);
  int32_t i = 0;
  while (i < camera_keyframes.count && keys[i].tick <= tick) ++i;
  return i;
}

}  // namespace

int camera_add_keyframe() {
  const float a = free_camera.yaw / 2, b = free_camera.pitch / 2;
  const camera_keyframe key = {{free_camera.x, free_camera.y, free_camera.z},
                               {std::cos(a) * std::sin(b), std::sin(a) * std::cos(b), -(std::sin(a) * std::sin(b)),
                                std::cos(a) * std::cos(b)},
                               float(fov_setting.value),
                               sim_tick};
  return array_insert(&camera_keyframes, first_after(sim_tick), &key);  // 0 when the array cannot grow
}

void camera_delete_keyframe() {
  const int32_t count = camera_keyframes.count;
  if (count <= 1) {
    camera_keyframes.count = 0;
    return;
  }
  const camera_keyframe* keys = static_cast<const camera_keyframe*>(camera_keyframes.data);
  const int32_t i = first_after(sim_tick);
  int32_t gone = i;
  if (i == count) {
    gone = count - 1;
  } else if (i > 0) {
    const int64_t before = int64_t(sim_tick) - keys[i - 1].tick, after = int64_t(keys[i].tick) - sim_tick;
    gone = before <= after ? i - 1 : i;
  }
  array_remove(&camera_keyframes, gone);
}
