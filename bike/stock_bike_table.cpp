// The 45 built-in bike descriptions: the first in full, the others derived from it by class and row.
#include "bike/stock_bike.h"

namespace {

// Joints come in left and right pairs, negative x first, with the pelvis last on the centre line.
// make_bike stores the address of this one array in each bike, so an edit here moves the rest pose
// of the whole table.
constexpr float rest_pose_joints[9][3] = {
    {-1.456f, 0.875f, 0.01f}, {1.456f, 0.875f, 0.01f},   // elbows
    {-0.556f, 0.875f, 0.01f}, {0.556f, 0.875f, 0.01f},   // shoulders
    {-0.269f, -2.208f, 0.01f}, {0.269f, -2.208f, 0.01f}, // knees
    {-0.269f, -0.88f, 0.01f}, {0.269f, -0.88f, 0.01f},   // hips
    {0.0f, -0.88f, 0.01f},                               // pelvis
};

// The crf450(2013) curves, which every other engine is shaped after.
constexpr float base_closed[50] = {2,   2,   1,   0,   -1,  -1,  -2,  -2,  -3,  -3,  -4,  -4,  -5,  -5,  -6,  -6,  -7,
                                   -7,  -8,  -8,  -9,  -9,  -10, -10, -11, -11, -12, -12, -13, -13, -14, -14, -15, -15,
                                   -16, -16, -17, -17, -18, -18, -19, -19, -20, -20, -21, -21, -22, -22, -23, -23};
// Sampled at the same 50 indices as base_closed. It peaks at 31 at index 14, reaches zero at index
// 24 and brakes the engine from index 25 on.
constexpr float base_open[50] = {5,    5,    5,    5,    5,    8,    11,   14.1f, 22.2f, 22.5f, 25.8f, 29.3f, 30.2f,
                                 30.7f, 31,   30.9f, 30.1f, 29.3f, 27.2f, 25.6f, 24.2f, 21.9f, 18.8f, 14.4f, 0,
                                 -10,  -11,  -12,  -13,  -14,  -15,  -16,  -17,  -18,  -19,  -20,  -21,  -22,  -23,  -24,
                                 -25,  -26,  -27,  -28,  -29,  -30,  -31,  -32,  -33,  -34};

// The values index classes[], so the two orders must stay the same.
enum bike_class_index { C450F, C250F, C250, C125, C50 };

// Values every row of a class shares.
struct class_values {
  const char* name;
  float frame_mass, fork_mass, fork_spring_min, fork_spring_max, fork_rebound, swingarm_mass;
  float shock_spring_min, shock_spring_max, shock_rebound, engine_inertia;
  float downshift, upshift, max_rpm, rider_mass;
  float torque_scale;   // peak full-throttle torque relative to the crf450(2013)
  float drive_stiffness, drive_damping;
};

// One row per bike_class_index, in that order. The last row's torque scale is 4.3 / 31 because
// base_open peaks at 31, which gives that class a peak of about 4.3 before the row's trim.
constexpr class_values classes[] = {
    {"450f", 4.735f, 0.703125f, 376.302612f, 913.877808f, 32, 0.5025f, 2486.28516f, 5174.16113f, 650, 0.0088501f,
     6000, 10500, 12000, 5.46875f, 1.0f, 7500, 0.75f},
    {"250f", 4.24f, 0.703125f, 335.984497f, 873.559692f, 30, 0.504375f, 2217.49756f, 4905.37354f, 600, 0.0048828125f,
     8000, 12500, 13250, 4.6875f, 0.62f, 7500, 0.75f},
    {"250", 4.365625f, 0.75375f, 322.545105f, 860.1203f, 30, 0.589375f, 2083.10376f, 4770.97949f, 600,
     0.0068359375f, 6000, 9000, 10500, 5.46875f, 0.85f, 7500, 0.75f},
    {"125", 3.65375f, 0.7396875f, 322.545105f, 860.1203f, 30, 0.541875f, 1814.31628f, 4502.19189f, 600,
     0.0048828125f, 9400, 12000, 12750, 4.6875f, 0.5f, 7500, 0.75f},
    {"50", 3.34125f, 0.7396875f, 309.105743f, 846.680908f, 30, 0.541875f, 1814.31628f, 4502.19189f, 600,
     0.00119357638f, 9400, 12000, 12750, 4.6875f, 4.3f / 31.0f, 1200, 1.0f},
};

// What makes one row differ from the others of its class.
struct row_values {
  const char* name;
  // A bike_class_index. It still picks the class name, drive stiffness and drive damping when
  // as_450f takes the other class values from the 450f row.
  int cls;
  bool exact;            // the first row: curves and gearing exactly as measured
  bool six_speed;
  bool as_450f;          // the 350s carry the 450f values but for the engine inertia
  float max_rpm;         // 0: the class's
  float primary_ratio, countershaft, rear_sprocket;
  float torque_trim;     // row's full-throttle torque relative to its class
  const char* models[6]; // frame, fork upper, fork lower, swingarm, side plates, front plate
  const char* texture;
};

// Reads a 50-entry curve at a fractional index. The two early returns hold the end values and also
// keep curve[i + 1] inside the array. On base_open, index 14.5 gives 31 + (30.9 - 31) * 0.5 =
// 30.95.
constexpr float lerp_curve(const float* curve, float index) {
  if (index <= 0) return curve[0];
  if (index >= 49) return curve[49];
  int i = static_cast<int>(index);
  float f = index - static_cast<float>(i);
  return curve[i] + (curve[i + 1] - curve[i]) * f;
}

// Builds one table entry by value from a row and its class. It must stay usable at compile time,
// since stock_bike_table is constinit; a call to a function that is not constexpr would stop the
// build.
constexpr stock_bike make_bike(const row_values& r) {
  const class_values& c = classes[r.as_450f ? C450F : r.cls];
  stock_bike b{};
  b.name = r.name;
  // Taken from r.cls and not from c, so 350sxf(2013) reports "250f" while its masses and springs
  // are those of the 450f.
  b.bike_class = classes[r.cls].name;

  // Positions share one space: x is 0 on the centre line, y is up and z grows toward the rear. The
  // wheel centres are therefore 6.0 - 1.11 = 4.89 apart, the same for every bike.
  b.front_wheel_pos[0] = 0; b.front_wheel_pos[1] = 1.09f; b.front_wheel_pos[2] = 1.11f;
  b.front_wheel_radius = 0.833333f; b.front_tube_radius = 0.333333f; b.front_rim_mass = 0.40625f;
  b.front_hub_radius = 0.5f; b.front_hub_mass = 0.15625f;
  b.rear_wheel_pos[0] = 0; b.rear_wheel_pos[1] = 1.04f; b.rear_wheel_pos[2] = 6.0f;
  b.rear_wheel_radius = 0.75f; b.rear_tube_radius = 0.333333f; b.rear_rim_mass = 0.46875f;
  b.rear_hub_radius = 0.5f; b.rear_hub_mass = 0.3125f;

  b.frame_pos[0] = 0; b.frame_pos[1] = 1.98f; b.frame_pos[2] = 3.6f;
  b.frame_mass = c.frame_mass;
  b.frame_box[0] = 0.833333f; b.frame_box[1] = 1.666667f; b.frame_box[2] = 1.666667f;
  b.fork_upper_pos[0] = 0; b.fork_upper_pos[1] = 2.9f; b.fork_upper_pos[2] = 2.16f;
  b.swingarm_pos[0] = 0; b.swingarm_pos[1] = 1.34f; b.swingarm_pos[2] = 4.99f;
  b.swingarm_pivot[0] = 0; b.swingarm_pivot[1] = 1.58f; b.swingarm_pivot[2] = 4.17f;
  b.fork_lower_pos[0] = 0; b.fork_lower_pos[1] = 1.77f; b.fork_lower_pos[2] = 1.59f;
  b.fork_leg_spacing = 0.833333f; b.fork_length = 3.0f; b.fork_mass = c.fork_mass;
  b.fork_spring_min = c.fork_spring_min; b.fork_spring_max = c.fork_spring_max;
  b.fork_preload_min = 0; b.fork_preload_max = 0.083333f;
  b.fork_oil_min = 0.416667f; b.fork_oil_max = 0.25f;
  b.fork_compression_base = 60; b.fork_rebound_base = c.fork_rebound;
  b.fork_travel = 1.0f;
  b.swingarm_mass = c.swingarm_mass;
  b.shock_spring_min = c.shock_spring_min; b.shock_spring_max = c.shock_spring_max;
  b.shock_preload_min = 0; b.shock_preload_max = 0.0275f;
  b.shock_compression_base = 800; b.shock_rebound_base = c.shock_rebound;
  b.swingarm_travel = 0.55f;
  // Both ends of the travel have the same ratio, so a blend between them gives 0.615385
  // throughout.
  b.shock_ratio_extended = 0.615385f; b.shock_ratio_compressed = 0.615385f;

  b.primary_ratio = r.primary_ratio;
  b.countershaft_teeth = r.countershaft; b.rear_sprocket_teeth = r.rear_sprocket;
  // The exact row is tested first, so its six_speed flag has no effect. In the five-speed sets the
  // sixth slot holds -1 in place of a ratio.
  if (r.exact) {
    constexpr float five[6] = {1.8f, 1.470588f, 1.235294f, 1.05f, 0.909091f, -1};
    for (int g = 0; g < 6; ++g) b.gear_ratio[g] = five[g];
  } else if (r.six_speed) {
    constexpr float six[6] = {2.0f, 1.625f, 1.35f, 1.15f, 1.0f, 0.88f};
    // torque_trim is a percentage and scales the gearing as well as the torque. A trim of 2 turns
    // the first ratio of 2.0 into 2.04.
    for (int g = 0; g < 6; ++g) b.gear_ratio[g] = six[g] * (1.0f + 0.01f * r.torque_trim);
  } else {
    constexpr float five[6] = {1.846154f, 1.5f, 1.25f, 1.066667f, 0.916667f, -1};
    // The sixth slot is written as a plain -1 so that the trim cannot alter the marker; a trim of
    // -12 would otherwise make it -0.88.
    for (int g = 0; g < 6; ++g) b.gear_ratio[g] = g < 5 ? five[g] * (1.0f + 0.01f * r.torque_trim) : -1.0f;
  }
  // The 350s need the override whichever class they name: 350sxf(2011) is a C450F row and would
  // otherwise get 0.0088501.
  b.engine_inertia = r.as_450f ? 0.0068359375f : classes[r.cls].engine_inertia;
  b.drive_stiffness = classes[r.cls].drive_stiffness;
  b.drive_damping = classes[r.cls].drive_damping;

  // Other engines follow the first one's curves, stretched over their rev range and scaled by class.
  float max_rpm = r.max_rpm > 0 ? r.max_rpm : c.max_rpm;
  // The base curves belong to an engine with a 12000 maximum, so the stretch is relative to that.
  // With the 250 class's 10500 it is about 1.143, and entry 21 reads the base curve near index 24,
  // where full-throttle torque falls to zero.
  float stretch = 12000.0f / max_rpm;
  // The trim goes into the open-throttle curve only; the closed one takes the class scale alone.
  // For 350sxf(2013) the scale is 1.0 * (1 - 0.12) = 0.88, so its peak is about 27.28.
  float scale = c.torque_scale * (1.0f + 0.01f * r.torque_trim);
  for (int i = 0; i < 50; ++i) {
    // With a scale of 1, no trim and a 12000 maximum, the other branch would give this row the
    // same curves. Copying keeps them fixed even if the 450f class values are changed.
    if (r.exact) {
      b.torque_closed[i] = base_closed[i];
      b.torque_open[i] = base_open[i];
    } else {
      float at = static_cast<float>(i) * stretch;
      b.torque_closed[i] = lerp_curve(base_closed, at) * c.torque_scale;
      b.torque_open[i] = lerp_curve(base_open, at) * scale;
    }
  }
  // The shift points stay with the class even when a row sets its own maximum: rm125 revs to 13750
  // but keeps 9400 and 12000.
  b.downshift_rpm = c.downshift; b.upshift_rpm = c.upshift; b.max_rpm = max_rpm;

  b.legacy_rider_base[0] = 0; b.legacy_rider_base[1] = 0.083333f; b.legacy_rider_base[2] = 0.083333f;
  b.rider_pos[0] = 0; b.rider_pos[1] = 4.5f; b.rider_pos[2] = 4.12f;
  b.legacy_lean_min = -0.666667f; b.legacy_lean_max = 0.5f;
  b.rider_mass = c.rider_mass;

  // The models[] indices used here and below rely on the order in which STEM_MODELS lists its
  // files.
  b.frame_model = r.models[0];
  b.frame_shape = "@generic_frame.shp";
  b.bike_texture = r.texture;
  b.fork_upper_model = r.models[1];
  b.fork_upper_shape = "@generic_fork_upper.shp";
  b.fork_lower_model = r.models[2];
  b.fork_lower_shape = "@generic_fork_lower.shp";
  b.swingarm_model = r.models[3];
  b.swingarm_shape = "@generic_swingarm.shp";
  b.front_wheel_model = "@front_wheel.qm";
  b.front_wheel_shape = "@front_wheel.shp";
  b.rear_wheel_model = "@rear_wheel.qm";
  b.rear_wheel_shape = "@rear_wheel.shp";
  b.wheels_texture = "@wheels.png";
  b.head_model = "@rider_head.qm";
  b.head_texture = "@rider_head.png";
  b.rider_body_model = "@rider_body.qm";
  b.rider_body_fp_model = "@rider_body_fp.qm";
  b.rider_shape = "@generic_rider.shp";
  b.rider_body_texture = "@rider_body.png";
  b.side_plates_model = r.models[4];
  b.front_plate_model = r.models[5];
  b.rider_plate_model = "@rider_plate.qm";

  b.head_point[0] = 0; b.head_point[1] = 0.808383f; b.head_point[2] = -0.943369f;
  const float side[2] = {-1, 1};
  for (int s = 0; s < 2; ++s) {
    // s = 0 fills the left side with negative x and s = 1 the right, through pointers into b's own
    // arrays, so both sides stay exact mirrors.
    float* shoulder = s ? b.shoulder_right : b.shoulder_left;
    float* hip = s ? b.hip_right : b.hip_left;
    float* grip = s ? b.grip_right : b.grip_left;
    float* peg = s ? b.peg_right : b.peg_left;
    shoulder[0] = 0.556f * side[s]; shoulder[1] = 0.580375f; shoulder[2] = -0.654514f;
    hip[0] = 0.269f * side[s]; hip[1] = -0.570887f; hip[2] = 0.670607f;
    grip[0] = 1.097f * side[s]; grip[1] = 1.145f; grip[2] = 0.753f;
    peg[0] = 0.6f * side[s]; peg[1] = -0.557f; peg[2] = 0.584f;
  }
  // Upper arm and thigh agree with rest_pose_joints: 1.456 - 0.556 = 0.9 from elbow to shoulder
  // and 2.208 - 0.88 = 1.328 from knee to hip. Change them together.
  b.upper_arm_length = 0.9f; b.forearm_length = 1.15f; b.thigh_length = 1.328f; b.shin_length = 1.701f;
  b.rest_pose = rest_pose_joints;
  return b;
}

// Works by joining adjacent string literals, so stem must be a literal and not a variable.
// "kx450f" gives "@kx450f_frame.qm" and so on.
#define STEM_MODELS(stem) \
  { "@" stem "_frame.qm", "@" stem "_fork_upper.qm", "@" stem "_fork_lower.qm", "@" stem "_swingarm.qm", \
    "@" stem "_side_plates.qm", "@" stem "_front_plate.qm" }
// Sets exact to false and names the texture after the model stem. A row that needs either to
// differ is written out as row_values, as the first row and yz250f_se(2006) are.
#define ROW(name, cls, six, as450, maxrpm, primary, cs, rs, trim, stem) \
  row_values{name, cls, false, six, as450, maxrpm, primary, cs, rs, trim, STEM_MODELS(stem), "@" stem ".png"}

// A row's position is its index in stock_bike_table. Too many rows fail to compile, but too few
// leave empty ones at the end without an error. Several rows share a stem, so replacing one model
// set can change several bikes.
constexpr row_values rows[STOCK_BIKE_COUNT] = {
    row_values{"crf450(2013)", C450F, true, false, false, 0, 2.73913f, 13, 48, 0, STEM_MODELS("crf450v2013"),
               "@crf450v2013.png"},
    ROW("kx450f(2013)", C450F, false, false, 0, 2.73913f, 13, 50, 1.0f, "kx450f"),
    ROW("rmz450(2013)", C450F, false, false, 0, 2.782609f, 13, 49, -1.0f, "rmz450"),
    ROW("yz450f(2013)", C450F, false, false, 0, 2.652174f, 13, 49, 0.5f, "yz450f"),
    ROW("450sxf(2013)", C450F, false, false, 0, 2.653846f, 13, 50, 1.5f, "450sxfv2013"),
    ROW("350sxf(2013)", C250F, false, true, 0, 2.653846f, 13, 51, -12.0f, "350sxfv2013"),
    ROW("crf450(2011)", C450F, false, false, 0, 2.73913f, 13, 48, -1.5f, "crf450"),
    ROW("kx450f(2011)", C450F, false, false, 0, 2.73913f, 13, 50, -0.5f, "kx450f"),
    ROW("rmz450(2011)", C450F, false, false, 0, 2.782609f, 13, 49, -2.0f, "rmz450"),
    ROW("yz450f(2011)", C450F, false, false, 0, 2.652174f, 13, 49, -1.0f, "yz450f"),
    ROW("450sxf(2011)", C450F, false, false, 0, 2.653846f, 13, 50, 0.0f, "450sxf"),
    ROW("350sxf(2011)", C450F, false, true, 0, 2.653846f, 13, 51, -13.0f, "350sxf"),
    ROW("250sx(2012)", C250, false, false, 0, 2.666667f, 14, 50, 1.0f, "250sx"),
    ROW("cr250(2007)", C250, false, false, 0, 2.636364f, 13, 48, -1.0f, "cr250"),
    ROW("kx250(2006)", C250, false, false, 0, 2.655172f, 13, 49, -0.5f, "kx250"),
    ROW("rm250(2008)", C250, false, false, 0, 2.642857f, 13, 49, 0.0f, "rm250"),
    ROW("yz250(2012)", C250, false, false, 0, 2.666667f, 14, 50, 0.5f, "yz250"),
    ROW("crf250(2013)", C250F, false, false, 0, 3.352941f, 13, 49, 1.0f, "crf250v2010"),
    ROW("kx250f(2013)", C250F, false, false, 0, 3.304348f, 13, 50, 1.5f, "kx250fv2013"),
    ROW("rmz250(2013)", C250F, false, false, 0, 3.333333f, 13, 49, 0.5f, "rmz250v2010"),
    ROW("yz250f(2013)", C250F, false, false, 0, 3.285714f, 13, 49, 1.0f, "yz250fv2010"),
    ROW("250sxf(2013)", C250F, true, false, 0, 3.304348f, 13, 51, 2.0f, "250sxfv2013"),
    ROW("crf250(2009)", C250F, false, false, 0, 3.352941f, 13, 49, -1.0f, "crf250"),
    ROW("kx250f(2009)", C250F, false, false, 0, 3.304348f, 13, 50, -0.5f, "kx250f"),
    ROW("rmz250(2009)", C250F, false, false, 0, 3.333333f, 13, 49, -1.5f, "rmz250"),
    ROW("yz250f(2009)", C250F, false, false, 0, 3.285714f, 13, 49, -1.0f, "yz250f"),
    ROW("250sxf(2009)", C250F, true, false, 0, 3.304348f, 13, 51, 0.0f, "250sxf"),
    ROW("crf250(2008)", C250F, false, false, 0, 3.352941f, 13, 49, -2.0f, "crf250"),
    ROW("kx250f(2008)", C250F, false, false, 0, 3.304348f, 13, 50, -1.5f, "kx250f"),
    ROW("rmz250(2008)", C250F, false, false, 0, 3.333333f, 13, 49, -2.5f, "rmz250"),
    ROW("yz250f(2008)", C250F, false, false, 0, 3.285714f, 13, 49, -2.0f, "yz250f"),
    ROW("cr125", C125, false, false, 0, 3.315789f, 13, 50, 0.0f, "cr125"),
    ROW("kx125", C125, true, false, 0, 3.3f, 13, 51, 0.5f, "kx125"),
    ROW("rm125", C125, true, false, 13750, 3.263158f, 13, 50, 1.0f, "rm125"),
    ROW("yz125", C125, true, false, 0, 3.333333f, 13, 50, 0.5f, "yz125"),
    ROW("125sx", C125, true, false, 0, 3.315789f, 13, 51, 1.5f, "125sx"),
    ROW("crf250(2007)", C250F, false, false, 0, 3.352941f, 13, 49, -3.0f, "crf250"),
    ROW("kx250f(2007)", C250F, false, false, 0, 3.304348f, 13, 50, -2.5f, "kx250f"),
    ROW("rmz250(2007)", C250F, false, false, 0, 3.333333f, 13, 49, -3.5f, "rmz250"),
    ROW("yz250f(2007)", C250F, false, false, 0, 3.285714f, 13, 49, -3.0f, "yz250f"),
    row_values{"yz250f_se(2006)", C250F, false, false, false, 0, 3.285714f, 13, 49, -2.0f, STEM_MODELS("yz250f"),
               "@yz250f_se.png"},
    ROW("rs50cr", C50, true, false, 0, 4.0f, 12, 54, 0.0f, "cr125"),
    ROW("rs50kx", C50, true, false, 0, 4.0f, 12, 54, 0.5f, "kx125"),
    ROW("rs50rm", C50, true, false, 13750, 4.0f, 12, 54, -0.5f, "rm125"),
    ROW("rs50yz", C50, true, false, 0, 4.0f, 12, 54, 0.0f, "yz125"),
};

}  // namespace

#define B(i) make_bike(rows[i])
// constinit makes the compiler fill the table, so no other static initialiser can see it half
// built. A new row needs its own B(i) here as well as a larger STOCK_BIKE_COUNT. The additional
// last entry is an empty stock_bike.
constinit const stock_bike stock_bike_table[STOCK_BIKE_COUNT + 1] = {
    B(0),  B(1),  B(2),  B(3),  B(4),  B(5),  B(6),  B(7),  B(8),  B(9),  B(10), B(11), B(12), B(13), B(14), B(15),
    B(16), B(17), B(18), B(19), B(20), B(21), B(22), B(23), B(24), B(25), B(26), B(27), B(28), B(29), B(30), B(31),
    B(32), B(33), B(34), B(35), B(36), B(37), B(38), B(39), B(40), B(41), B(42), B(43), B(44), stock_bike{},
};
#undef B
