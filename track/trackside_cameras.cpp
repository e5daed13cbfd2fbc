// The "cameras" reader: camera lines with the field-of-view and gate lines that come before them.
#include "track/trackside_cameras.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/array.h"
#include "base/stream.h"
#include "platform/quav_log.h"
#include "terrain/finite_values.h"
#include "track/object_ground.h"
#include "track/track_files.h"

growable_array trackside_camera_list = {};

int32_t trackside_camera_of_gate[CAMERA_GATE_TABLE];

namespace {

trackside_camera prepared_camera() {
  trackside_camera c = {};
  c.fov = 90.0f;
  return c;
}

// A "gate" line: each decimal number 0..255 maps that gate to the next camera's index; anything else ends it.
int read_gate_line(const char* line) {
  while (std::isspace(static_cast<unsigned char>(*line))) ++line;
  if (std::strncmp(line, "gate", 4) != 0 || (line[4] != '\0' && !std::isspace(static_cast<unsigned char>(line[4]))))
    return 0;
  const char* p = line + 4;
  for (;;) {
    char* end = nullptr;
    errno = 0;
    long gate = std::strtol(p, &end, 10);
    if (end == p || errno || gate < 0 || gate >= CAMERA_GATE_TABLE) break;
    trackside_camera_of_gate[gate] = trackside_camera_list.count;
    p = end;
  }
  return 1;
}

}  // namespace

void trackside_cameras_load(const char* name) {
  for (int32_t& camera : trackside_camera_of_gate) camera = -1;
  if (!trackside_camera_list.data) trackside_camera_list = array_create(sizeof(trackside_camera));
  trackside_camera_list.count = 0;
  trackside_camera camera = prepared_camera();
  stream* s = file_open(name, "rb");
  if (!s) return;
  char line[1024];
  while (track_read_line(s, line, sizeof line)) {
    float x, height, z, value;
    // A line whose numbers are not all finite is passed over like one that does not read.
    if (std::sscanf(line, "addcamera %f %f %f", &x, &height, &z) == 3) {
      if (!all_finite({x, height, z})) continue;
      camera.x = x;
      camera.z = z;
      camera.y = track_ground_height(x, z) + height;
      array_append(&trackside_camera_list, &camera);
      camera = prepared_camera();
    } else if (std::sscanf(line, "fov %f", &value) == 1) {
      if (all_finite({value})) camera.fov = std::fabs(value);
    } else if (std::sscanf(line, "autofovsize %f", &value) == 1) {
      if (all_finite({value})) camera.autofov_size = std::fabs(value);
    } else {
      read_gate_line(line);
    }
  }
  file_close(s);
  if (verbose_level) quav_log("%d cameras found\n", trackside_camera_list.count);
}
