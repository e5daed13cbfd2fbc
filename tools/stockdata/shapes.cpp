// Collision shapes: sphere sets fitted to the stock bike's bodies and the rider, the start gate and the hay bale.
#include <cmath>
#include <string>
#include <vector>

#include "base/math_constants.h"
#include "tools/stockdata/bike_geometry.h"
#include "tools/stockdata/det_math.h"
#include "tools/stockdata/stock_assets.h"

const char* const stock_shape_files[7] = {"generic_frame.shp", "generic_fork_upper.shp", "generic_fork_lower.shp",
                                          "generic_swingarm.shp", "front_wheel.shp", "rear_wheel.shp",
                                          "generic_rider.shp"};

namespace {

using namespace bike_geometry;

struct sphere {
  float x, y, z, radius;
};

struct surface {
  float friction, spring, damper;
};

constexpr surface BIKE = {0.8f, 20000, 1000};
constexpr surface TYRE = {1.0f, 25000, 2500};
constexpr surface RIDER = {0.7f, 8000, 400};
constexpr surface GATE = {0.5f, 30000, 1500};
constexpr surface HAY = {0.6f, 6000, 600};

// A point of the build pose in the coordinates of the body at `origin`.
sphere local(const float origin[3], float x, float y, float z, float r) {
  return {x - origin[0], y - origin[1], z - origin[2], r};
}

int write_shape(stock_output* out, const char* name, const std::vector<sphere>& spheres, surface s) {
  std::string text = std::to_string(spheres.size()) + "\n";
  for (const sphere& e : spheres)
    text += fixed(e.x, 6) + " " + fixed(e.y, 6) + " " + fixed(e.z, 6) + " " + fixed(e.radius, 6) + " " +
            fixed(s.friction, 3) + " " + fixed(s.spring, 1) + " " + fixed(s.damper, 1) + "\n";
  return stock_write_text(out, name, text);
}

// Spheres of the tyre tube's size around the wheel's centre circle (the axle is x).
std::vector<sphere> wheel_ring(float radius, float tube) {
  std::vector<sphere> v;
  for (int i = 0; i < 8; ++i) {
    double a = i * PI / 4;
    v.push_back({0, static_cast<float>(radius * dm::cos(a)), static_cast<float>(radius * dm::sin(a)), tube});
  }
  return v;
}

}  // namespace

int write_shapes(stock_output* out) {
  const float* f = frame_pos;
  write_shape(out, "generic_frame.shp",
              {local(f, 0, 1.05f, 3.3f, 0.4f), local(f, 0, 1.5f, 2.7f, 0.4f), local(f, 0, 2.75f, 3.0f, 0.45f),
               local(f, 0, 2.85f, 3.9f, 0.4f), local(f, 0, 2.95f, 4.9f, 0.35f), local(f, 0, 3.05f, 5.9f, 0.3f),
               local(f, -0.45f, 2.55f, 2.7f, 0.3f), local(f, 0.45f, 2.55f, 2.7f, 0.3f),
               local(f, 0.45f, 2.55f, 5.3f, 0.22f)},
              BIKE);
  const float* u = fork_upper_pos;
  write_shape(out, "generic_fork_upper.shp",
              {{0, 0, 0, 0.35f}, {-grip_right[0], grip_right[1], grip_right[2], 0.2f},
               {grip_right[0], grip_right[1], grip_right[2], 0.2f}, {0, 1.05f, 0.65f, 0.25f},
               local(u, 0, 3.55f, 1.95f, 0.3f)},
              BIKE);
  float half = fork_leg_spacing / 2;
  write_shape(out, "generic_fork_lower.shp",
              {{-half, -0.1f, -0.07f, 0.15f}, {half, -0.1f, -0.07f, 0.15f}, {-half, -0.5f, -0.36f, 0.15f},
               {half, -0.5f, -0.36f, 0.15f}, local(fork_lower_pos, 0, 2.5f, 0.9f, 0.2f)},
              BIKE);
  std::vector<sphere> arm;
  for (float t : {0.25f, 0.6f}) {
    float p[3];
    for (int k = 0; k < 3; ++k) p[k] = swingarm_pivot[k] + t * (rear_wheel_pos[k] - swingarm_pivot[k]);
    arm.push_back(local(swingarm_pos, -0.33f, p[1], p[2], 0.18f));
    arm.push_back(local(swingarm_pos, 0.33f, p[1], p[2], 0.18f));
  }
  write_shape(out, "generic_swingarm.shp", arm, BIKE);
  write_shape(out, "front_wheel.shp", wheel_ring(front_wheel_radius, front_tube_radius), TYRE);
  write_shape(out, "rear_wheel.shp", wheel_ring(rear_wheel_radius, rear_tube_radius), TYRE);
  write_shape(out, "generic_rider.shp",
              {{0, -0.55f, 0.6f, 0.5f}, {0, 0, 0, 0.55f}, {0, 0.45f, -0.55f, 0.5f},
               {head_point[0], head_point[1] + 0.4f, head_point[2] - 0.05f, 0.45f},
               {-0.55f, -1.0f, -0.35f, 0.3f}, {0.55f, -1.0f, -0.35f, 0.3f}},
              RIDER);
  // The start gate in its dropped pose: a plate lying from its hinge towards the rider (+z), which the race
  // raises by a fixed angle while the gate is up; a beam under the hinge.
  std::vector<sphere> gate;
  for (float along : {0.4f, 1.0f, 1.6f, 2.05f})
    for (float x : {-1.25f, -0.45f, 0.45f, 1.25f})
      gate.push_back({x, 0.12f + along * 0.052f, along * 0.9986f, 0.14f});
  for (float x : {-1.2f, -0.4f, 0.4f, 1.2f}) gate.push_back({x, 0.15f, -0.2f, 0.15f});
  write_shape(out, "startgate.shp", gate, GATE);
  write_shape(out, "haybale.shp", {{-1.2f, 1.0f, 0, 1.0f}, {0, 1.0f, 0, 1.0f}, {1.2f, 1.0f, 0, 1.0f}}, HAY);
  return !out->failed;
}
