// The models: one generic bike drawn for every stem (frame, forks, swingarm, plates), the wheels, the rider's
// skinned body in its rest pose with the first-person body and the back plate, the helmet, the start gate and the
// track props. Bike parts are built in the build pose and moved into the coordinates of the body that carries them.
// The bike, wheels, rider body, helmet and number plates also get coarser "_lod<N>" companions for riders seen from
// afar: the same shapes, parts, materials and bones with fewer facets, widened to cover what the round ones do; far
// off, a wheel's rim and spokes are one disc, plates lose their edges, and what is thinner than a pixel there or
// hidden by the bike's own parts is left out.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/math_constants.h"
#include "tools/stockdata/atlas.h"
#include "tools/stockdata/bike_geometry.h"
#include "tools/stockdata/bike_stems.h"
#include "tools/stockdata/det_math.h"
#include "tools/stockdata/mesh.h"
#include "tools/stockdata/stock_assets.h"

namespace {

using namespace bike_geometry;

// Detail levels: the level being built (0 full detail) and, for each level, the switch distance's power of two
// (the file suffix), the number the round solids' facet counts are divided by and the least counts they keep.
struct detail_level {
  int power;        // drawn from 2^power feet on
  int divisor;      // facet counts divided by this, never below the least counts below
  int least_sides;  // tubes and tube sections
  int least_slices, least_stacks;  // ellipsoids (the rider's body keeps four slices whatever this says)
  int least_steps;  // around a wheel's tyre and rim, and flat rings
  bool details;     // the fenders' finer steps
  bool fine;        // the balls closing the bike's tube joints, the wheels' rims, spokes and sprockets: a pixel or
                    // two across from 16 ft on, where the wheel's disc stands for them
  float least_radius;  // tubes thinner than this (feet) are left out, less than a pixel wide so far away
  bool joints;         // the balls at the rider's shoulders, elbows and knees, lost in his limbs further away
  bool plate_edges;    // plates keep their edges; else only their two faces, the edges thinner than a pixel
  bool caps;           // tubes keep the caps asked for; else their ends, a pixel or less, stay open
  bool hidden;         // what the bike's own parts all but hide: the radiators behind the shrouds, the hubs
                       // inside the wheels' discs, the hands' balls at the ends of the gloves
  bool far_shapes;     // the shapes of riders seen from afar, each keeping its outline and about its area in fewer
                       // facets: limbs of three sides, the forearms in one section and each shin one tube (trousers
                       // into boot), the brake discs solid, the frame's and the exhaust's tubes past some bends,
                       // the bar one tube from grip to grip; the fork's lugs, its lower clamp, the chain guide and
                       // the pivot's tube (inside the arms) left out
};
constexpr detail_level DETAIL_LEVELS[] = {{0, 1, 4, 6, 3, 12, true, true, 0, true, true, true, true, false},
                                          {4, 2, 4, 6, 3, 12, true, false, 0, true, true, true, true, false},
                                          {5, 6, 3, 4, 2, 8, false, false, 0.055f, false, false, false, false, true},
                                          {6, 8, 3, 3, 2, 6, false, false, 0.085f, false, false, false, false, true}};
int detail = 0;  // index into DETAIL_LEVELS of the level being built

// A facet count n at the level being built, at least `least` (or n when that is less).
int facets(int n, int least) { return std::max(std::min(n, least), n / DETAIL_LEVELS[detail].divisor); }
int sides_of(int n) { return facets(n, DETAIL_LEVELS[detail].least_sides); }
// Sections along a skinned tube: a long limb keeps two, so that its middle stays on its own bone.
int rings_of(int n) { return facets(n, n >= 8 ? 2 : 1); }

// What a round section of n facets drawn with `coarse` facets is widened by so that it keeps its area, and about
// the pixels it covers: a regular polygon of k corners on the unit circle covers k sin(2 pi / k) / 2 of it. 1 at
// full detail.
float keep_area(int n, int coarse) {
  if (detail == 0 || coarse >= n) return 1.0f;
  auto cover = [](int k) { return float(k) * dm::sin(2 * PI_F / float(k)); };
  return std::sqrt(cover(n) / cover(coarse));
}

// The solids of mesh.h at the level being built; coarser sections are widened to cover what the full ones do.
// A limb (weights given) keeps four sides nearer: with three its corners would show as it turns, and reach across
// to the other limb. Far off it is a few pixels thick and three do, but for limbs side by side (side_by_side set),
// whose corners would still reach across.
void tube(mesh_part* part, const float a[3], const float b[3], float ra, float rb, int sides, bool caps, uv_rect uv,
          const weight_rule& w = {}, int rings = 1, bool side_by_side = false) {
  if (std::max(ra, rb) < DETAIL_LEVELS[detail].least_radius) return;
  const bool four = w && (!DETAIL_LEVELS[detail].far_shapes || side_by_side);
  const int n = four ? std::max(sides_of(sides), std::min(sides, 4)) : sides_of(sides);
  const float k = keep_area(sides, n);
  // Coarser caps are the flat polygons of their corners: the same face in fewer triangles.
  mesh_tube(part, a, b, k * ra, k * rb, n, caps && DETAIL_LEVELS[detail].caps, uv, w, rings_of(rings), detail > 0);
}
// least_slices and least_stacks, when not 0, are the least counts kept instead of the level's.
void ellipsoid(mesh_part* part, const float centre[3], const float radii[3], int slices, int stacks, uv_rect uv,
               const weight_rule& w = {}, int least_slices = 0, int least_stacks = 0) {
  // The rider's skinned body keeps four slices as long as his limbs keep four sides.
  const detail_level& level = DETAIL_LEVELS[detail];
  const int body_least = w && !level.far_shapes ? std::max(level.least_slices, 4) : level.least_slices;
  const int s = facets(slices, least_slices ? least_slices : body_least);
  const int t = facets(stacks, least_stacks ? least_stacks : level.least_stacks);
  // Widened across only: the poles keep the full height.
  const float across = keep_area(slices, s);
  const float r[3] = {across * radii[0], radii[1], across * radii[2]};
  mesh_ellipsoid(part, centre, r, s, t, uv, w);
}
void torus_x(mesh_part* part, float ring, float radial, float axial, int ring_steps, int tube_steps, uv_rect uv,
             float u_repeat) {
  const int around = facets(ring_steps, DETAIL_LEVELS[detail].least_steps), section = sides_of(tube_steps);
  if (detail == 0) return mesh_torus_x(part, ring, radial, axial, around, section, uv, u_repeat);
  const float k = keep_area(tube_steps, section), outer = keep_area(ring_steps, around) * (ring + radial);
  mesh_torus_x(part, outer - k * radial, k * radial, k * axial, around, section, uv, u_repeat);
}
void flat_ring_x(mesh_part* part, float x, float inner, float outer, int steps, uv_rect uv, int least = 0) {
  const int around = facets(steps, least ? least : DETAIL_LEVELS[detail].least_steps);
  mesh_disc_x(part, x, inner, keep_area(steps, around) * outer, around, uv);
}

void flat_plate(mesh_part* part, const float centre[3], const float ax[3], const float ay[3], float half_x,
                float half_y, float thickness, uv_rect front, uv_rect back, const weight_rule& w = {}) {
  mesh_plate(part, centre, ax, ay, half_x, half_y, thickness, front, back, w, DETAIL_LEVELS[detail].plate_edges);
}

struct P3 {
  float v[3];
  operator const float*() const { return v; }
};

P3 p3(float x, float y, float z) { return {{x, y, z}}; }
P3 add(const float* a, const float* b, float k = 1) { return p3(a[0] + k * b[0], a[1] + k * b[1], a[2] + k * b[2]); }
P3 lerp3(const float* a, const float* b, float t) { return p3(a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), a[2] + t * (b[2] - a[2])); }
P3 unit3(float x, float y, float z) {
  float l = std::sqrt(x * x + y * y + z * z);
  return p3(x / l, y / l, z / l);
}

// A polyline of tubes with a ball at each bend, so the joints look closed.
void tube_path(mesh_part* part, const std::vector<P3>& points, float radius, uv_rect uv, int sides = 8) {
  for (size_t i = 0; i + 1 < points.size(); ++i) tube(part, points[i], points[i + 1], radius, radius, sides, false, uv);
  for (size_t i = 0; i < points.size() && DETAIL_LEVELS[detail].fine; ++i) {
    float r[3] = {radius, radius, radius};
    ellipsoid(part, points[i], r, sides, 4, uv);
  }
}

// The same path on both sides of the bike (x and -x).
void tube_path_pair(mesh_part* part, const std::vector<P3>& points, float radius, uv_rect uv) {
  std::vector<P3> mirrored;
  for (const P3& p : points) mirrored.push_back(p3(-p.v[0], p.v[1], p.v[2]));
  tube_path(part, points, radius, uv);
  tube_path(part, mirrored, radius, uv);
}

void write_model(stock_output* out, const std::string& name, std::vector<mesh_part> parts, const float* origin,
                 int bones = 0) {
  if (origin)
    for (mesh_part& p : parts) mesh_offset(&p, origin);
  stock_write_text(out, name, qm_text(parts, bones));
}

const P3 STEER = unit3(fork_upper_pos[0] - fork_lower_pos[0], fork_upper_pos[1] - fork_lower_pos[1],
                       fork_upper_pos[2] - fork_lower_pos[2]);
const P3 X_AXIS = p3(1, 0, 0);

// Frame body: frame tubes, engine, tank and shrouds, seat, rear fender, radiators, pegs; the exhaust is the
// reflective part and comes last.
std::vector<mesh_part> frame_model() {
  mesh_part body = mesh_part_make(20, 1, 0.55f, 0.55f, 0.55f);
  mesh_part chrome = mesh_part_make(-1, 0.75f, 0.9f, 0.9f, 0.95f);
  tube_path(&body, {add(fork_upper_pos, STEER, -0.18f), add(fork_upper_pos, STEER, -0.62f)}, 0.1f, atlas::FRAME);
  const bool far = DETAIL_LEVELS[detail].far_shapes;
  std::vector<P3> loop = {p3(0.12f, 2.62f, 2.12f), p3(0.34f, 2.35f, 3.2f),  p3(0.36f, 1.95f, 3.95f),
                          p3(0.32f, 1.35f, 4.1f),  p3(0.18f, 0.95f, 3.6f),  p3(0.15f, 0.95f, 2.6f),
                          p3(0.05f, 2.25f, 2.0f)};
  // Far off the loop goes straight past three of its bends, round the engine's underside.
  if (far) loop = {loop[0], loop[2], loop[4], loop[6]};
  tube_path_pair(&body, loop, 0.07f, atlas::FRAME);
  tube_path_pair(&body, {p3(0.34f, 2.35f, 3.6f), p3(0.24f, 2.8f, 5.4f), p3(0.34f, 1.95f, 4.0f)}, 0.05f, atlas::FRAME);
  float engine_half[3] = {0.26f, 0.4f, 0.45f};
  mesh_box(&body, p3(0, 1.45f, 3.25f), engine_half, atlas::ENGINE);
  tube(&body, p3(0, 1.75f, 3.0f), p3(0, 2.3f, 2.8f), 0.22f, 0.2f, 12, true, atlas::ENGINE);
  float tank[3] = {0.42f, 0.28f, 0.75f};
  ellipsoid(&body, p3(0, 2.72f, 3.05f), tank, 16, 8, atlas::PLASTIC);
  P3 up = p3(0, 1, 0);
  flat_plate(&body, p3(0.42f, 2.45f, 2.72f), p3(0, 0, -1), up, 0.45f, 0.32f, 0.04f, {0.5f, 0, 1, 0.5f},
             atlas::PLASTIC_PLAIN);
  flat_plate(&body, p3(-0.42f, 2.45f, 2.72f), p3(0, 0, 1), up, 0.45f, 0.32f, 0.04f, {0, 0, 0.5f, 0.5f},
             atlas::PLASTIC_PLAIN);
  float seat[3] = {0.22f, 0.08f, 0.95f};
  mesh_box(&body, p3(0, 2.9f, 4.3f), seat, atlas::SEAT);
  flat_plate(&body, p3(0, 2.98f, 5.75f), p3(-1, 0, 0), unit3(0, 0.18f, 1), 0.22f, 0.55f, 0.04f, atlas::PLASTIC,
             atlas::PLASTIC_PLAIN);
  float radiator[3] = {0.05f, 0.28f, 0.22f};
  if (DETAIL_LEVELS[detail].hidden) {
    mesh_box(&body, p3(0.32f, 2.25f, 2.7f), radiator, atlas::BLACK);
    mesh_box(&body, p3(-0.32f, 2.25f, 2.7f), radiator, atlas::BLACK);
  }
  float peg_y = frame_pos[1] + peg_right[1], peg_z = frame_pos[2] + peg_right[2];
  for (float s : {-1.0f, 1.0f})
    tube(&body, p3(s * 0.3f, peg_y, peg_z), p3(s * (peg_right[0] + 0.12f), peg_y, peg_z), 0.05f, 0.05f, 8, true,
              atlas::BLACK);
  if (!far)
    tube(&body, p3(-0.4f, swingarm_pivot[1], swingarm_pivot[2]), p3(0.4f, swingarm_pivot[1], swingarm_pivot[2]),
         0.06f, 0.06f, 8, true, atlas::METAL);
  tube(&body, p3(0, 2.45f, 4.25f), p3(0, 1.5f, 4.55f), 0.09f, 0.08f, 10, true, atlas::BLACK);
  std::vector<P3> pipe = {p3(0.08f, 2.15f, 2.75f), p3(0.3f, 1.55f, 2.85f), p3(0.38f, 1.55f, 3.6f),
                          p3(0.44f, 2.1f, 4.4f)};
  if (far) pipe.erase(pipe.begin() + 2);
  tube_path(&chrome, pipe, 0.06f, atlas::METAL);
  tube(&chrome, p3(0.45f, 2.25f, 4.45f), p3(0.47f, 2.75f, 5.9f), 0.16f, 0.14f, 14, true, atlas::METAL);
  return {body, chrome};
}

// Fork upper body: triple clamps, the upper fork legs, bar mounts and bar with grips at the stock grip points.
std::vector<mesh_part> fork_upper_model() {
  mesh_part body = mesh_part_make(24, 1, 0.6f, 0.6f, 0.6f);
  P3 across = X_AXIS;
  float fwd_raw[3] = {across.v[1] * STEER.v[2] - across.v[2] * STEER.v[1],
                      across.v[2] * STEER.v[0] - across.v[0] * STEER.v[2],
                      across.v[0] * STEER.v[1] - across.v[1] * STEER.v[0]};
  P3 normal = unit3(fwd_raw[0], fwd_raw[1], fwd_raw[2]);
  float clamp_half[3] = {0.55f, 0.05f, 0.13f};
  const bool far = DETAIL_LEVELS[detail].far_shapes;
  mesh_box_axes(&body, add(fork_upper_pos, STEER, 0.05f), across, STEER, normal, clamp_half, atlas::METAL);
  if (!far) mesh_box_axes(&body, add(fork_upper_pos, STEER, -0.45f), across, STEER, normal, clamp_half, atlas::METAL);
  float half = fork_leg_spacing / 2;
  for (float s : {-1.0f, 1.0f}) {
    P3 top = add(add(fork_upper_pos, X_AXIS, s * half), STEER, 0.12f);
    tube(&body, top, add(top, STEER, -1.1f), 0.115f, 0.115f, 12, true, atlas::BLACK);
  }
  float gx = grip_right[0], gy = fork_upper_pos[1] + grip_right[1], gz = fork_upper_pos[2] + grip_right[2];
  std::vector<P3> bar = {p3(-gx, gy, gz), p3(-0.6f, gy - 0.07f, gz - 0.12f), p3(0, gy - 0.1f, gz - 0.18f),
                         p3(0.6f, gy - 0.07f, gz - 0.12f), p3(gx, gy, gz)};
  if (far) {
    // Far off the bar and its grips are one tube from end to end, as thick as the grips.
    tube(&body, p3(-(gx + 0.05f), gy, gz), p3(gx + 0.05f, gy, gz), 0.07f, 0.07f, 10, true, atlas::METAL);
    return {body};
  }
  tube_path(&body, bar, 0.045f, atlas::METAL);
  for (float s : {-1.0f, 1.0f}) {
    tube(&body, p3(s * 0.2f, fork_upper_pos[1] + 0.1f, fork_upper_pos[2] + 0.05f),
              p3(s * 0.2f, gy - 0.1f, gz - 0.17f), 0.05f, 0.05f, 8, true, atlas::METAL);
    tube(&body, p3(s * (gx - 0.3f), gy - 0.015f, gz - 0.03f), p3(s * (gx + 0.05f), gy + 0.002f, gz + 0.004f),
              0.07f, 0.07f, 10, true, atlas::BLACK);
  }
  return {body};
}

// Fork lower body: the fender and axle lugs, lit; the polished stanchions reflect and come last.
std::vector<mesh_part> fork_lower_model() {
  mesh_part body = mesh_part_make(20, 1, 0.5f, 0.5f, 0.5f);
  mesh_part chrome = mesh_part_make(-1, 0.8f, 0.95f, 0.9f, 0.7f);
  float half = fork_leg_spacing / 2;
  for (float s : {-1.0f, 1.0f}) {
    P3 axle = add(front_wheel_pos, X_AXIS, s * half);
    tube(&chrome, add(axle, STEER, 0.08f), add(add(fork_lower_pos, X_AXIS, s * half), STEER, 0.35f), 0.085f,
              0.085f, 12, true, atlas::METAL);
    float lug[3] = {0.07f, 0.14f, 0.1f};
    if (!DETAIL_LEVELS[detail].far_shapes) mesh_box(&body, axle, lug, atlas::BLACK);
  }
  tube(&body, add(front_wheel_pos, X_AXIS, -half), add(front_wheel_pos, X_AXIS, half), 0.05f, 0.05f, 8, true,
            atlas::METAL);
  // The fender: plates along an arc over the wheel, from behind its top to well ahead of it (two at the coarsest
  // level, whose chords fall short of the arc by a pixel or so there).
  const float r = 1.33f;
  const bool coarsest = detail + 1 == int(std::size(DETAIL_LEVELS));
  const int steps = DETAIL_LEVELS[detail].details ? 7 : coarsest ? 2 : 3;
  for (int i = 0; i < steps; ++i) {
    float a0 = (-35.0f + 95.0f * static_cast<float>(i) / steps) * PI_F / 180;
    float a1 = (-35.0f + 95.0f * static_cast<float>(i + 1) / steps) * PI_F / 180;
    float am = (a0 + a1) / 2;
    P3 centre = p3(0, front_wheel_pos[1] + r * dm::cos(am), front_wheel_pos[2] - r * dm::sin(am));
    P3 along = unit3(0, dm::cos(a1) - dm::cos(a0), -(dm::sin(a1) - dm::sin(a0)));
    float seg = r * (a1 - a0) / 2 + 0.01f;
    float t0 = static_cast<float>(i) / steps, t1 = static_cast<float>(i + 1) / steps;
    flat_plate(&body, centre, p3(1, 0, 0), along, 0.19f, seg, 0.03f, {0.3f, t0 * 0.5f, 0.7f, t1 * 0.5f},
               atlas::PLASTIC_PLAIN);
  }
  return {body, chrome};
}

// Swingarm body: two tapered arms from the pivot to the rear axle, a brace, the chain guide.
std::vector<mesh_part> swingarm_model() {
  mesh_part body = mesh_part_make(24, 1, 0.6f, 0.6f, 0.6f);
  for (float s : {-1.0f, 1.0f}) {
    tube(&body, p3(s * 0.3f, swingarm_pivot[1], swingarm_pivot[2]),
              p3(s * 0.32f, rear_wheel_pos[1], rear_wheel_pos[2] + 0.12f), 0.11f, 0.075f, 10, true, atlas::FRAME);
  }
  tube(&body, p3(-0.3f, 1.52f, 4.4f), p3(0.3f, 1.52f, 4.4f), 0.08f, 0.08f, 10, true, atlas::FRAME);
  float guide[3] = {0.04f, 0.12f, 0.35f};
  if (!DETAIL_LEVELS[detail].far_shapes) mesh_box(&body, p3(-0.36f, 1.15f, 5.1f), guide, atlas::BLACK);
  return {body};
}

// Number plates carry the rider's number picture on their faces.
std::vector<mesh_part> side_plates_model() {
  mesh_part plate = mesh_part_make(8, 1, 0.2f, 0.2f, 0.2f);
  P3 up = p3(0, 1, 0);
  flat_plate(&plate, p3(0.37f, 2.5f, 4.85f), p3(0, 0, -1), up, 0.42f, 0.32f, 0.03f, atlas::PLATE, atlas::PLATE_BACK);
  flat_plate(&plate, p3(-0.37f, 2.5f, 4.85f), p3(0, 0, 1), up, 0.42f, 0.32f, 0.03f, atlas::PLATE, atlas::PLATE_BACK);
  return {plate};
}

std::vector<mesh_part> front_plate_model() {
  mesh_part plate = mesh_part_make(8, 1, 0.2f, 0.2f, 0.2f);
  // Ahead of the bars, leaning back with the steering axis.
  P3 centre = p3(0, fork_upper_pos[1] + 0.5f, fork_upper_pos[2] - 0.27f);
  flat_plate(&plate, centre, p3(-1, 0, 0), STEER, 0.42f, 0.38f, 0.03f, atlas::PLATE, atlas::PLATE_BACK);
  return {plate};
}

// A wheel about the x axis: tyre, rim, hub and spokes (or solid covers), and the brake disc (reflective, last).
// The tyre's outer radius is the stock wheel's: its centre circle plus its tube.
std::vector<mesh_part> wheel_model(float wheel_radius, float tube_radius, float disc_x, float disc_radius,
                                   bool sprocket, bool spoked) {
  mesh_part body = mesh_part_make(12, 1, 0.35f, 0.35f, 0.35f);
  mesh_part disc = mesh_part_make(-1, 0.6f, 0.85f, 0.85f, 0.9f);
  float outer = wheel_radius + tube_radius;
  float radial = 0.19f, axial = 0.25f * (outer / 1.1667f) + 0.03f;
  torus_x(&body, outer - radial, radial, axial, 36, 10, atlas::TREAD, 8);
  float rim = outer - 2 * radial + 0.02f;
  const bool details = DETAIL_LEVELS[detail].fine;
  if (details) torus_x(&body, rim, 0.04f, axial * 0.65f, 36, 6, atlas::RIM, 1);
  if (DETAIL_LEVELS[detail].hidden) tube(&body, p3(-0.28f, 0, 0), p3(0.28f, 0, 0), 0.12f, 0.12f, 12, true, atlas::HUB);
  if (!details) {
    // Seen from afar the rim and the spokes or covers are one disc across the wheel, out under the tyre; where the
    // hub is left out the disc is solid, closing the hole the hub filled.
    flat_ring_x(&body, 0, DETAIL_LEVELS[detail].hidden ? 0.12f : 0.0f, rim + 0.02f, 24,
                spoked ? atlas::SPOKE : atlas::RIM);
  } else if (spoked) {
    for (int i = 0; i < 16; ++i) {
      float a = static_cast<float>(i) * PI_F / 8, b = a + PI_F / 5;
      float side = i % 2 ? 0.2f : -0.2f;
      tube(&body, p3(side, 0.12f * dm::cos(a), 0.12f * dm::sin(a)),
           p3(side * 0.4f, (rim - 0.03f) * dm::cos(b), (rim - 0.03f) * dm::sin(b)), 0.012f, 0.012f, 4, false,
           atlas::SPOKE);
    }
  } else {
    flat_ring_x(&body, 0.16f, 0.12f, rim - 0.02f, 24, atlas::RIM);
    flat_ring_x(&body, -0.16f, 0.12f, rim - 0.02f, 24, atlas::RIM);
  }
  // Far away the sprocket is lost in the wheel's disc, and the brake disc only shines: a few steps do.
  if (sprocket && details) flat_ring_x(&body, -0.27f, 0.13f, 0.42f, 24, atlas::HUB);
  flat_ring_x(&disc, disc_x, DETAIL_LEVELS[detail].far_shapes ? 0.0f : 0.2f, disc_radius, 24, atlas::DISC,
              details ? 0 : 6);
  return {body, disc};
}

// --- The rider ---
//
// The body is modelled in its rest pose: standing, arms straight out to the sides, legs straight down, every bone's
// frame the identity, so a bone's pose is the rotation and place that takes its rest centre to the posed joint.

struct limb {
  int bone;   // the bone this stretch follows
  int prev;   // the bone before it at `start` (-1 none): vertices near that joint share it half and half
  int next;   // the bone after it at `end` (-1 none)
  P3 start, end;
};

constexpr float JOINT_BLEND = 0.18f;  // feet on each side of a joint over which two bones share the skin

weight_rule limb_weights(limb l) {
  return [l](const float p[3], float w[MESH_MAX_BONES]) {
    float d[3] = {l.end.v[0] - l.start.v[0], l.end.v[1] - l.start.v[1], l.end.v[2] - l.start.v[2]};
    float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    float along = ((p[0] - l.start.v[0]) * d[0] + (p[1] - l.start.v[1]) * d[1] + (p[2] - l.start.v[2]) * d[2]) / length;
    for (int k = 0; k < MESH_MAX_BONES; ++k) w[k] = 0;
    w[l.bone] = 1;
    if (l.prev >= 0) {
      float k = std::fmin(0.5f, std::fmax(0.0f, 0.5f * (1 - along / JOINT_BLEND)));
      w[l.prev] += k;
      w[l.bone] -= k;
    }
    if (l.next >= 0) {
      float k = std::fmin(0.5f, std::fmax(0.0f, 0.5f * (1 - (length - along) / JOINT_BLEND)));
      w[l.next] += k;
      w[l.bone] -= k;
    }
  };
}

weight_rule torso_weights() {
  return [](const float*, float w[MESH_MAX_BONES]) {
    for (int k = 0; k < MESH_MAX_BONES; ++k) w[k] = 0;
    w[TORSO] = 1;
  };
}

P3 rest(int bone) { return p3(rest_pose[bone][0], rest_pose[bone][1], rest_pose[bone][2]); }

// The limbs of one side (side -1 left, +1 right) in rest-pose coordinates.
void rider_limbs(mesh_part* part, float side) {
  bool left = side < 0;
  int forearm = left ? LEFT_FOREARM : RIGHT_FOREARM, upper = left ? LEFT_UPPER_ARM : RIGHT_UPPER_ARM;
  int shin = left ? LEFT_SHIN : RIGHT_SHIN, thigh = left ? LEFT_THIGH : RIGHT_THIGH;
  P3 shoulder = rest(upper), elbow = rest(forearm), hip = rest(thigh), knee = rest(shin);
  P3 hand = add(elbow, X_AXIS, side * forearm_length);
  P3 ankle = add(knee, p3(0, -1, 0), shin_length);
  limb upper_arm{upper, TORSO, forearm, shoulder, elbow};
  limb lower_arm{forearm, upper, -1, elbow, hand};
  limb upper_leg{thigh, TORSO, shin, hip, knee};
  limb lower_leg{shin, thigh, -1, knee, ankle};
  float ball13[3] = {0.13f, 0.13f, 0.13f}, ball18[3] = {0.18f, 0.18f, 0.18f};
  tube(part, add(shoulder, X_AXIS, -side * 0.1f), elbow, 0.16f, 0.13f, 12, false, atlas::JERSEY,
            limb_weights(upper_arm), 8);
  const bool joints = DETAIL_LEVELS[detail].joints;
  if (joints) ellipsoid(part, shoulder, p3(0.17f, 0.17f, 0.17f), 12, 6, atlas::JERSEY, limb_weights(upper_arm));
  if (joints) ellipsoid(part, elbow, ball13, 10, 5, atlas::JERSEY, limb_weights(upper_arm));
  P3 wrist = lerp3(elbow, hand, 0.85f);
  const bool far = DETAIL_LEVELS[detail].far_shapes;
  // The forearm turns as one bone: far off it needs no section in its middle.
  tube(part, elbow, wrist, 0.13f, 0.105f, 12, false, atlas::JERSEY, limb_weights(lower_arm), far ? 1 : 8);
  // Far off the glove's end closes the hand.
  const bool hand_ball = DETAIL_LEVELS[detail].hidden;
  tube(part, wrist, hand, 0.11f, 0.1f, 10, !hand_ball, atlas::GLOVES, limb_weights(lower_arm));
  if (hand_ball) ellipsoid(part, hand, p3(0.14f, 0.11f, 0.12f), 10, 6, atlas::GLOVES, limb_weights(lower_arm));
  tube(part, hip, knee, 0.24f, 0.18f, 14, false, atlas::PANTS, limb_weights(upper_leg), 10, true);
  if (joints) ellipsoid(part, knee, ball18, 12, 6, atlas::PANTS, limb_weights(upper_leg));
  P3 boot_top = lerp3(knee, ankle, 0.35f);
  if (far) {
    // One tube from the knee to the ankle, its picture running from the trousers into the boot where the boot's
    // top is (the right halves of both, side by side in the picture, trousers above).
    const float boot_v = atlas::BOOTS.v0, end_v = 0.95f;
    const float start_v = (boot_v - 0.35f * end_v) / 0.65f;
    tube(part, knee, ankle, 0.18f, 0.18f, 14, true, {atlas::BOOTS.u0, start_v, atlas::BOOTS.u1, end_v},
         limb_weights(lower_leg), 6);
  } else {
    tube(part, knee, boot_top, 0.175f, 0.17f, 14, false, atlas::PANTS, limb_weights(lower_leg), 4);
    tube(part, boot_top, ankle, 0.2f, 0.17f, 14, true, atlas::BOOTS, limb_weights(lower_leg), 6);
  }
  float foot[3] = {0.12f, 0.1f, 0.32f};
  mesh_box(part, p3(ankle.v[0], ankle.v[1] + 0.02f, ankle.v[2] - 0.2f), foot, atlas::BOOTS, limb_weights(lower_leg));
}

// The whole rider, or (first person) only what the rider sees of himself: arms, legs and hips.
std::vector<mesh_part> rider_body_model(bool first_person) {
  mesh_part body = mesh_part_make(6, 1, 0.25f, 0.25f, 0.25f);
  rider_limbs(&body, -1);
  rider_limbs(&body, 1);
  P3 pelvis = rest(TORSO);
  ellipsoid(&body, add(pelvis, p3(0, 1, 0), 0.1f), p3(0.46f, 0.32f, 0.3f), 16, 8, atlas::PANTS, torso_weights());
  if (!first_person) {
    // The chest keeps four slices: with three, a corner would point straight back at the camera behind.
    ellipsoid(&body, p3(0, 0.1f, 0.01f), p3(0.5f, 0.9f, 0.3f), 18, 10, atlas::JERSEY, torso_weights(), 4);
    // Far off the neck's ends are inside the jersey and the helmet.
    tube(&body, p3(0, 0.8f, 0.01f), p3(0, 1.22f, 0.01f), 0.15f, 0.14f, 12, !DETAIL_LEVELS[detail].far_shapes,
         atlas::JERSEY, torso_weights());
  }
  return {body};
}

std::vector<mesh_part> rider_plate_model() {
  mesh_part plate = mesh_part_make(8, 1, 0.2f, 0.2f, 0.2f);
  flat_plate(&plate, p3(0, 0.35f, 0.33f), X_AXIS, p3(0, 1, 0), 0.3f, 0.27f, 0.02f, atlas::PLATE, atlas::PLATE_BACK,
             torso_weights());
  return {plate};
}

// The helmet about the neck pivot, facing -z: shell, chin guard and visor, then the goggle lens (reflective).
std::vector<mesh_part> head_model() {
  mesh_part shell = mesh_part_make(40, 1, 0.8f, 0.8f, 0.8f);
  mesh_part lens = mesh_part_make(-1, 0.7f, 0.6f, 0.75f, 0.9f);
  // The shell stays round as far as a rider is seen: with fewer facets it would show as a flat diamond.
  ellipsoid(&shell, p3(0, 0.42f, 0.03f), p3(0.4f, 0.43f, 0.47f), 20, 12, atlas::SHELL, {}, 6, 3);
  ellipsoid(&shell, p3(0, 0.16f, -0.33f), p3(0.27f, 0.15f, 0.17f), 14, 8, atlas::CHIN);
  flat_plate(&shell, p3(0, 0.78f, -0.5f), X_AXIS, unit3(0, 0.25f, -1), 0.33f, 0.18f, 0.03f, {0.1f, 0.05f, 0.3f, 0.2f},
             {0.1f, 0.05f, 0.3f, 0.2f});
  ellipsoid(&lens, p3(0, 0.45f, -0.36f), p3(0.3f, 0.1f, 0.14f), 14, 6, atlas::GOGGLES);
  return {shell, lens};
}

// The start gate in its dropped pose, in the coordinates of its statue (the rider behind it at +z): the plate
// lies from its hinge towards the rider; the race raises it while the gate is up.
std::vector<mesh_part> startgate_model() {
  mesh_part gate = mesh_part_make(16, 1, 0.5f, 0.5f, 0.5f);
  P3 along = unit3(0, 0.052f, 0.9986f);
  flat_plate(&gate, add(p3(0, 0.12f, 0), along, 1.1f), p3(-1, 0, 0), along, 1.6f, 1.1f, 0.06f, atlas::GATE_PLATE,
             atlas::GATE_METAL);
  float beam[3] = {1.75f, 0.1f, 0.12f};
  mesh_box(&gate, p3(0, 0.1f, -0.2f), beam, atlas::GATE_METAL);
  tube(&gate, p3(-1.7f, 0.12f, 0), p3(1.7f, 0.12f, 0), 0.05f, 0.05f, 8, true, atlas::GATE_METAL);
  return {gate};
}

std::vector<mesh_part> haybale_model() {
  mesh_part bale = mesh_part_make(2, 1, 0.1f, 0.1f, 0.1f);
  float half[3] = {2.0f, 1.0f, 1.0f};
  mesh_box(&bale, p3(0, 1.0f, 0), half, {0, 0, 1, 1});
  return {bale};
}

// Two poles with a banner between them; the banner shows its picture on both faces.
std::vector<mesh_part> banner_model() {
  mesh_part part = mesh_part_make(4, 1, 0.2f, 0.2f, 0.2f);
  for (float x : {-6.0f, 6.0f}) tube(&part, p3(x, 0, 0), p3(x, 8.2f, 0), 0.12f, 0.1f, 10, true, {0, 0.9f, 0.1f, 1});
  flat_plate(&part, p3(0, 6.25f, 0), X_AXIS, p3(0, 1, 0), 5.9f, 1.5f, 0.04f, {0, 0, 1, 0.8f}, {0, 0, 1, 0.8f});
  flat_plate(&part, p3(0, 6.25f, 0), p3(-1, 0, 0), p3(0, 1, 0), 5.9f, 1.48f, 0.02f, {0, 0, 1, 0.8f}, {0, 0, 1, 0.8f});
  return {part};
}

// A pop-up tent: four legs and a pyramid roof.
std::vector<mesh_part> tent_model() {
  mesh_part part = mesh_part_make(4, 1, 0.2f, 0.2f, 0.2f);
  const float h = 5.0f, s = 5.0f, peak = 8.0f;
  for (float x : {-s, s})
    for (float z : {-s, s}) tube(&part, p3(x, 0, z), p3(x, h, z), 0.08f, 0.08f, 8, true, {0, 0.8f, 0.2f, 1});
  P3 corners[4] = {p3(-s, h, -s), p3(s, h, -s), p3(s, h, s), p3(-s, h, s)};
  for (int i = 0; i < 4; ++i) {
    const P3& a = corners[i];
    const P3& b = corners[(i + 1) % 4];
    P3 top = p3(0, peak, 0);
    float e1[3] = {b.v[0] - a.v[0], b.v[1] - a.v[1], b.v[2] - a.v[2]};
    float e2[3] = {top.v[0] - a.v[0], top.v[1] - a.v[1], top.v[2] - a.v[2]};
    P3 n = unit3(e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]);
    if (n.v[1] < 0) n = p3(-n.v[0], -n.v[1], -n.v[2]);
    int32_t i0 = mesh_vertex_add(&part, a, n, 0, 0.75f, {});
    int32_t i1 = mesh_vertex_add(&part, b, n, 1, 0.75f, {});
    int32_t i2 = mesh_vertex_add(&part, top, n, 0.5f, 0, {});
    mesh_triangle(&part, i0, i1, i2);
    // The roof's valance, hanging below the edge on both faces.
    P3 a_low = add(a, p3(0, -1, 0), 0.8f), b_low = add(b, p3(0, -1, 0), 0.8f);
    P3 out = unit3(n.v[0], 0, n.v[2]);
    for (float f : {1.0f, -1.0f}) {
      P3 fn = p3(out.v[0] * f, 0, out.v[2] * f);
      int32_t v0 = mesh_vertex_add(&part, a, fn, 0, 0.8f, {});
      int32_t v1 = mesh_vertex_add(&part, b, fn, 1, 0.8f, {});
      int32_t v2 = mesh_vertex_add(&part, b_low, fn, 1, 0.8f, {});
      int32_t v3 = mesh_vertex_add(&part, a_low, fn, 0, 0.8f, {});
      mesh_quad(&part, v0, v1, v2, v3);
    }
  }
  return {part};
}

// The bike, wheels, rider body and helmet at the level being built; suffix "" at full detail, else "_lod<N>".
void write_rider_models(stock_output* out, const std::string& suffix) {
  for (int i = 0; i < BIKE_STEM_COUNT; ++i) {
    std::string stem = BIKE_STEMS[i];
    write_model(out, stem + "_frame" + suffix + ".qm", frame_model(), frame_pos);
    write_model(out, stem + "_fork_upper" + suffix + ".qm", fork_upper_model(), fork_upper_pos);
    write_model(out, stem + "_fork_lower" + suffix + ".qm", fork_lower_model(), fork_lower_pos);
    write_model(out, stem + "_swingarm" + suffix + ".qm", swingarm_model(), swingarm_pos);
  }
  write_model(out, "front_wheel" + suffix + ".qm",
              wheel_model(front_wheel_radius, front_tube_radius, -0.24f, 0.45f, false, true), nullptr);
  write_model(out, "rear_wheel" + suffix + ".qm",
              wheel_model(rear_wheel_radius, rear_tube_radius, 0.24f, 0.37f, true, true), nullptr);
  // The "mag" wheel pictures name a variant: wheels with solid covers instead of spokes.
  write_model(out, "front_wheel-mag" + suffix + ".qm",
              wheel_model(front_wheel_radius, front_tube_radius, -0.24f, 0.45f, false, false), nullptr);
  write_model(out, "rear_wheel-mag" + suffix + ".qm",
              wheel_model(rear_wheel_radius, rear_tube_radius, 0.24f, 0.37f, true, false), nullptr);
  write_model(out, "rider_body" + suffix + ".qm", rider_body_model(false), nullptr, BONE_COUNT);
  write_model(out, "rider_head" + suffix + ".qm", head_model(), nullptr);
  // The number plates only change where their edges go.
  if (detail > 0 && DETAIL_LEVELS[detail].plate_edges) return;
  for (int i = 0; i < BIKE_STEM_COUNT; ++i) {
    std::string stem = BIKE_STEMS[i];
    write_model(out, stem + "_side_plates" + suffix + ".qm", side_plates_model(), frame_pos);
    write_model(out, stem + "_front_plate" + suffix + ".qm", front_plate_model(), fork_upper_pos);
  }
  write_model(out, "rider_plate" + suffix + ".qm", rider_plate_model(), nullptr, BONE_COUNT);
}

}  // namespace

int write_models(stock_output* out) {
  detail = 0;
  write_rider_models(out, "");
  write_model(out, "rider_body_fp.qm", rider_body_model(true), nullptr, BONE_COUNT);
  write_model(out, "startgate.qm", startgate_model(), nullptr);
  write_model(out, "haybale.qm", haybale_model(), nullptr);
  write_model(out, "banner.qm", banner_model(), nullptr);
  write_model(out, "tent.qm", tent_model(), nullptr);
  for (detail = 1; detail < int(std::size(DETAIL_LEVELS)); ++detail)
    write_rider_models(out, "_lod" + std::to_string(DETAIL_LEVELS[detail].power));
  detail = 0;
  return !out->failed;
}
