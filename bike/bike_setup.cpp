// The setup of a bike: the clamping setters, the riding-assist bits, the defaults and the menus' values.
#include "bike/bike_setup.h"

#include <cmath>

#include "base/math_constants.h"
#include "bike/bike_record.h"

// Turns setup values into the record fields and body masses that a bike rides with. The menus'
// values live in the table below in menu units (degrees, mph, 0..100 sliders); bike_apply_setup
// converts them and hands each to a setter, which limits it and stores it in the record.
// bike_setup_defaults instead writes its own values straight into the record, and some of them
// differ from this table. Assists are packed as bits in one byte, with arcade physics in another.
// The table is filled by position, so its order must follow the struct's fields.
bike_setup_settings_record bike_setup_settings = {
    20, 60, 45, 10, 45, 75, 400, 1, 40, 2, 0.25, 2, 10, 50, 7.5, 5000, 250, 250, 20, 0, 0,
    50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 0.33,
    1, 1, 1, 1, 1, 0, 0};
// bike_apply_setup looks at this when it runs, so a change reaches a bike at its next apply.
// bike_set_arcade does not look at it.
int32_t server_no_arcade = 0;

namespace {

constexpr double DEGREES = PI / 180;  // radians per degree
constexpr double MPH = 1.4666666666666666;        // ft/s per mph

// Replaces the bits under mask and keeps the rest; bits must already be shifted into place, and
// what falls outside mask is dropped. With flags 0x8d, mask 0x06 and bits 0x06, the old bits clear
// to 0x89 and the result is 0x8f.
void set_bits(bike_record* b, uint8_t mask, int32_t bits) {
  b->assist_flags = static_cast<uint8_t>((b->assist_flags & ~mask) | (bits & mask));
}

// Does not limit s itself, so callers must pass 0..1 to stay within the range. From 10 to 20, s =
// 0.25 gives 12.5.
float range_at(float lo, float hi, float s) { return lo + s * (hi - lo); }

// Rounds after adding, so 13 teeth with a change of -0.5 become 12 and with 0.5 stay 13. The lower
// bound also keeps the division for final_drive away from zero.
float teeth(float stock, float change) { return std::fmax(3.0f, std::floor(stock + change)); }

// 2^(m/50 - 1): 0 halves, 50 keeps and 100 doubles the stock damping.
float damping_factor(double m) { return static_cast<float>(std::pow(2.0, m / 50.0 - 1.0)); }

}  // namespace

// In this group of setters the lower limit doubles as the fallback for a value that is not a
// number: roll damping becomes 0, but max dab speed becomes 7.
void bike_set_roll_damping(bike_record* b, float v) { b->roll_damping = setup_clamp(v, 0, 100); }
void bike_set_leveling(bike_record* b, float v) { b->leveling = setup_clamp(v, 0, 100); }
void bike_set_roll_limit_factor(bike_record* b, float v) { b->roll_limit_factor = setup_clamp(v, 0, 64); }
// Expects radians; the menu's degrees are converted by the caller, so 45 arrives as about 0.785.
void bike_set_roll_limit_angle(bike_record* b, float v) { b->roll_limit_angle = setup_clamp(v, 0, PI_F); }
void bike_set_steering_damping(bike_record* b, float v) { b->steering_damping = setup_clamp(v, 0, 100); }
void bike_set_steering_strength(bike_record* b, float v) { b->steering_strength = setup_clamp(v, 0, 100); }
void bike_set_max_steering_force(bike_record* b, float v) { b->max_steering_force = setup_clamp(v, 0, 1000); }
void bike_set_direct_steering(bike_record* b, float v) { b->direct_steering = setup_clamp(v, 0, 1); }
void bike_set_slow_damping_speed(bike_record* b, float v) { b->slow_damping_speed = setup_clamp(v, 0, 100); }
void bike_set_slow_damping_factor(bike_record* b, float v) { b->slow_damping_factor = setup_clamp(v, 1, 10); }
void bike_set_land_damping_falloff(bike_record* b, float v) { b->land_damping_falloff = setup_clamp(v, 0, 0.5f); }
void bike_set_land_damping_factor(bike_record* b, float v) { b->land_damping_factor = setup_clamp(v, 1, 3); }
void bike_set_auto_clutch_rpms(bike_record* b, float v) { b->auto_clutch_rpms = setup_clamp(v, 0, 5000); }
void bike_set_brake_torque(bike_record* b, float v) { b->brake_torque = setup_clamp(v, 0, 500); }
void bike_set_rear_brake_torque(bike_record* b, float v) { b->rear_brake_torque = setup_clamp(v, 0, 500); }
void bike_set_max_dab_speed(bike_record* b, float v) { b->max_dab_speed = setup_clamp(v, 7, 100); }
void bike_set_full_lock_speed(bike_record* b, float v) { b->full_lock_speed = setup_clamp(v, 1, 100); }
void bike_set_restricted_lock_speed(bike_record* b, float v) { b->restricted_lock_speed = setup_clamp(v, 1, 100); }
// The upper limit equals the stops of the steering hinge, so the restricted lock can't exceed the
// turn the joint allows.
void bike_set_restricted_lock(bike_record* b, float v) { b->restricted_lock = setup_clamp(v, 0, PI_F / 4); }

// Changes count from the stock teeth, not from the current ratio, so repeated calls don't add up.
// With stock 13 front and 50 rear, front 1 and rear -1 give 49 / 14 = 3.5.
void bike_set_sprocket_adjustment(bike_record* b, float front, float rear) {
  front = setup_clamp(front, -2, 2);
  rear = setup_clamp(rear, -2, 2);
  b->final_drive = teeth(b->stock.rear_sprocket_teeth, rear) / teeth(b->stock.countershaft_teeth, front);
}

// Works from the stock values each time, so calling it again replaces the earlier adjustment.
// Damping is a multiple of its base, where 1 keeps stock, while spring, preload and oil are
// positions between the stock minimum and maximum.
void bike_set_fork_adjustment(bike_record* b, float compression, float rebound, float spring, float preload,
                              float oil) {
  const stock_bike& s = b->stock;
  b->fork_compression = setup_clamp(compression, 0.5f, 2) * s.fork_compression_base;
  b->fork_rebound = setup_clamp(rebound, 0.5f, 2) * s.fork_rebound_base;
  b->fork_spring = range_at(s.fork_spring_min, s.fork_spring_max, setup_clamp(spring, 0, 1));
  b->fork_preload = range_at(s.fork_preload_min, s.fork_preload_max, setup_clamp(preload, 0, 1));
  b->fork_oil_level = range_at(s.fork_oil_min, s.fork_oil_max, setup_clamp(oil, 0, 1));
}

// Follows the fork's scheme with the shock's own bases and ranges, but has no oil level.
void bike_set_shock_adjustment(bike_record* b, float compression, float rebound, float spring, float preload) {
  const stock_bike& s = b->stock;
  b->shock_compression = setup_clamp(compression, 0.5f, 2) * s.shock_compression_base;
  b->shock_rebound = setup_clamp(rebound, 0.5f, 2) * s.shock_rebound_base;
  b->shock_spring = range_at(s.shock_spring_min, s.shock_spring_max, setup_clamp(spring, 0, 1));
  b->shock_preload = range_at(s.shock_preload_min, s.shock_preload_max, setup_clamp(preload, 0, 1));
}

// Vertical goes to the y field and forward to the z field. They are kept as plain 0..1 fractions,
// with no stock range applied here.
void bike_set_rider_springs(bike_record* b, float vertical, float forward) {
  b->rider_yspring = setup_clamp(vertical, 0, 1);
  b->rider_zspring = setup_clamp(forward, 0, 1);
}

void bike_set_rider_damping(bike_record* b, float vertical, float forward) {
  b->rider_ydamping = setup_clamp(vertical, 0, 1);
  b->rider_zdamping = setup_clamp(forward, 0, 1);
}

// Moves mass between two bodies while their sum stays frame_mass + rider_mass, which is why
// total_mass needs no update. With a 200 frame, a 160 rider and share 0.5, the frame body gets 280
// and the rider body 80. Both bodies must already exist.
void bike_set_rider_mass_distribution(bike_record* b, float share) {
  const stock_bike& s = b->stock;
  double d = setup_clamp(share, 0.33f, 0.5f);
  dMass m;
  // The box gives the frame's inertia, so this changes with the share as well as the mass.
  dMassSetBoxTotal(&m, s.frame_mass + (1.0 - d) * s.rider_mass, s.frame_box[0], s.frame_box[1], s.frame_box[2]);
  dBodySetMass(b->frame_body, &m);
  // A sphere of radius 1 sets only how the rider body resists turning; it is not a collision
  // shape.
  dMassSetSphereTotal(&m, d * s.rider_mass, 1.0);
  dBodySetMass(b->rider_body, &m);
}

// The low bit of mode lands on ASSIST_WHEELIE_CUT and the high bit on ASSIST_WHEELIE_BRAKE, so 1
// is the cut alone, 2 the brake alone and 3 both.
void bike_set_stop_wheelies(bike_record* b, int32_t mode) { set_bits(b, 0x06, mode << 1); }
// In this and the next setters the shift must match the mask's bit, and on must be 0 or 1: a 2
// here would shift to 0x10, miss the mask and turn the assist off.
void bike_set_front_brake_antilock(bike_record* b, int32_t on) { set_bits(b, ASSIST_FRONT_ANTILOCK, on << 3); }
void bike_set_rear_brake_antilock(bike_record* b, int32_t on) { set_bits(b, ASSIST_REAR_ANTILOCK, on << 4); }
void bike_set_auto_shift(bike_record* b, int32_t on) { set_bits(b, ASSIST_AUTO_SHIFT, on << 5); }
void bike_set_auto_dab(bike_record* b, int32_t on) { set_bits(b, ASSIST_AUTO_DAB, on << 6); }
void bike_set_auto_align(bike_record* b, int32_t on) { set_bits(b, ASSIST_AUTO_ALIGN, on << 7); }
void bike_set_assist_bit0(bike_record* b, int32_t on) { set_bits(b, ASSIST_BIT0, on); }
// Uses its own byte, so set_bits, which works on assist_flags, does not serve here.
void bike_set_arcade(bike_record* b, int32_t on) {
  b->arcade_flags = static_cast<uint8_t>((b->arcade_flags & ~ARCADE_PHYSICS) | (on & ARCADE_PHYSICS));
}

// Needs only the stock copy to be filled in. It leaves the body masses alone, so an earlier rider
// mass distribution survives it.
void bike_setup_defaults(bike_record* b) {
  const stock_bike& s = b->stock;
  b->final_drive = teeth(s.rear_sprocket_teeth, 0) / teeth(s.countershaft_teeth, 0);
  b->fork_compression = s.fork_compression_base;
  b->fork_rebound = s.fork_rebound_base;
  // Oil starts at the low end of its range, while the springs and preloads below start midway.
  b->fork_oil_level = s.fork_oil_min;
  b->shock_compression = s.shock_compression_base;
  b->shock_rebound = s.shock_rebound_base;
  b->fork_spring = range_at(s.fork_spring_min, s.fork_spring_max, 0.5f);
  b->fork_preload = range_at(s.fork_preload_min, s.fork_preload_max, 0.5f);
  b->shock_spring = range_at(s.shock_spring_min, s.shock_spring_max, 0.5f);
  b->shock_preload = range_at(s.shock_preload_min, s.shock_preload_max, 0.5f);
  b->rider_yspring = b->rider_ydamping = b->rider_zspring = b->rider_zdamping = 0.5f;

  b->roll_damping = 60;
  b->leveling = 20;
  b->roll_limit_factor = 10;
  b->roll_limit_angle = PI_F / 4;
  b->steering_damping = 45;
  b->steering_strength = 75;
  b->max_steering_force = 400;
  b->direct_steering = 1;
  // Differs from the menu table, which has speed 40 and factor 2, so a new record behaves
  // differently here until bike_apply_setup runs.
  b->slow_damping_speed = 0;
  b->slow_damping_factor = 1;
  b->land_damping_falloff = 0.25f;
  b->land_damping_factor = 2;
  b->auto_clutch_rpms = 5000;
  b->brake_torque = 250;
  b->rear_brake_torque = 250;
  b->max_dab_speed = 30;
  b->full_lock_speed = 10;
  b->restricted_lock_speed = 50;
  // 5 degrees in radians; the menu table's 7.5 degrees would give about 0.131.
  b->restricted_lock = 0.08726646f;

  b->arcade_flags &= static_cast<uint8_t>(~ARCADE_PHYSICS);
  // Replaces the whole byte: 0x8d sets bit 0, the wheelie brake release, front antilock and
  // realign after fall. Automatic shifting, auto dab and rear antilock are off.
  b->assist_flags = DEFAULT_ASSIST_FLAGS;
}

// The calls may run in any order, as no setter reads a field that another one writes, apart from
// the assist bits, which each keep the others. Assist bit 0 has no menu value and keeps its state.
void bike_apply_setup(bike_record* b) {
  const bike_setup_settings_record& m = bike_setup_settings;
  // Maps the menu's choice to the two wheelie bits, since the menu order is not the bit order:
  // choice 1 must set both bits, hence 3.
  static constexpr int32_t wheelie_modes[3] = {0, 3, 2};  // "No", "Yes", "Front Only"
  bike_set_leveling(b, float(m.leveling));
  bike_set_roll_damping(b, float(m.roll_damping));
  bike_set_roll_limit_angle(b, float(m.roll_limit_angle * DEGREES));
  bike_set_roll_limit_factor(b, float(m.roll_limit_factor));
  bike_set_steering_damping(b, float(m.steering_damping));
  bike_set_steering_strength(b, float(m.steering_strength));
  bike_set_max_steering_force(b, float(m.max_steering_force));
  // The server's ban wins over the menu here, and the menu value itself stays as the player left
  // it.
  bike_set_arcade(b, server_no_arcade ? 0 : m.arcade_physics);
  bike_set_front_brake_antilock(b, m.front_brake);
  bike_set_rear_brake_antilock(b, m.rear_brake);
  // The range check comes before the lookup, so a choice outside 0..2 reads nothing beyond the
  // table and counts as "No".
  bike_set_stop_wheelies(b, m.stop_wheelies >= 0 && m.stop_wheelies < 3 ? wheelie_modes[m.stop_wheelies] : 0);
  bike_set_auto_shift(b, m.automatic_shifting);
  bike_set_auto_dab(b, m.dab_when_stopped);
  bike_set_auto_align(b, m.realign_after_fall);
  bike_set_direct_steering(b, float(m.direct_steering));
  bike_set_slow_damping_speed(b, float(m.slow_damping_speed));
  bike_set_slow_damping_factor(b, float(m.slow_damping_factor));
  bike_set_land_damping_falloff(b, float(m.land_damping_falloff));
  bike_set_land_damping_factor(b, float(m.land_damping_factor));
  bike_set_full_lock_speed(b, float(m.full_lock_speed));
  bike_set_restricted_lock_speed(b, float(m.restricted_lock_speed));
  bike_set_restricted_lock(b, float(m.restricted_lock_angle * DEGREES));
  bike_set_auto_clutch_rpms(b, float(m.auto_clutch_rpms));
  bike_set_brake_torque(b, float(m.brake_torque_front));
  bike_set_rear_brake_torque(b, float(m.brake_torque_rear));
  // The menu's 20 mph becomes about 29.3 ft/s. Its 5..60 range gives 7.3..88, which the setter's
  // limits of 7..100 leave unchanged.
  bike_set_max_dab_speed(b, float(m.max_dab_speed_mph * MPH));
  // The countershaft is the front sprocket, so it goes first.
  bike_set_sprocket_adjustment(b, float(m.countershaft_sprocket), float(m.rear_sprocket));
  // Damping sliders pass through a power of two: 0, 50 and 100 give 0.5, 1 and 2, just the range
  // the setter accepts. The other sliders are plain percentages, so 50 means halfway.
  bike_set_fork_adjustment(b, damping_factor(m.fork_compression), damping_factor(m.fork_rebound),
                           float(m.fork_spring_rate / 100), float(m.fork_preload / 100),
                           float(m.fork_oil_level / 100));
  bike_set_shock_adjustment(b, damping_factor(m.shock_compression), damping_factor(m.shock_rebound),
                            float(m.shock_spring_rate / 100), float(m.shock_preload / 100));
  bike_set_rider_springs(b, float(m.rider_vertical_spring / 100), float(m.rider_forward_spring / 100));
  bike_set_rider_damping(b, float(m.rider_vertical_damping / 100), float(m.rider_forward_damping / 100));
  // Already a share rather than a percentage, so it is not divided by 100.
  bike_set_rider_mass_distribution(b, float(m.rider_mass_distribution));
}

// Undoes the shift of the setter: the default flags 0x8d shift to 0x46, whose low two bits give
// mode 2. The result is the bit mode, not the menu's choice number.
int32_t bike_get_stop_wheelies(const bike_record* b) { return (b->assist_flags >> 1) & 3; }
int32_t bike_get_front_brake_antilock(const bike_record* b) { return (b->assist_flags >> 3) & 1; }
int32_t bike_get_rear_brake_antilock(const bike_record* b) { return (b->assist_flags >> 4) & 1; }
int32_t bike_get_auto_shift(const bike_record* b) { return (b->assist_flags >> 5) & 1; }
int32_t bike_get_auto_dab(const bike_record* b) { return (b->assist_flags >> 6) & 1; }
int32_t bike_get_auto_align(const bike_record* b) { return (b->assist_flags >> 7) & 1; }
int32_t bike_get_assist_bit0(const bike_record* b) { return b->assist_flags & 1; }
// Needs no shift, as the flag is the lowest bit, so the result is 0 or 1.
int32_t bike_get_arcade(const bike_record* b) { return b->arcade_flags & ARCADE_PHYSICS; }
// From here on the readers return what the record holds, after limiting and in its units, which
// may differ from what a caller passed in.
float bike_get_direct_steering(const bike_record* b) { return b->direct_steering; }
float bike_get_slow_damping_speed(const bike_record* b) { return b->slow_damping_speed; }
float bike_get_slow_damping_factor(const bike_record* b) { return b->slow_damping_factor; }
float bike_get_leveling(const bike_record* b) { return b->leveling; }
float bike_get_max_steering_force(const bike_record* b) { return b->max_steering_force; }
float bike_get_roll_damping(const bike_record* b) { return b->roll_damping; }
// In radians, so a menu value of 45 reads back as about 0.785.
float bike_get_roll_limit_angle(const bike_record* b) { return b->roll_limit_angle; }
float bike_get_roll_limit_factor(const bike_record* b) { return b->roll_limit_factor; }
float bike_get_steering_damping(const bike_record* b) { return b->steering_damping; }
float bike_get_steering_strength(const bike_record* b) { return b->steering_strength; }
// Comes from the stock copy; no setter here changes it.
float bike_get_max_rpm(const bike_record* b) { return b->stock.max_rpm; }
