// Copying the setup records of the menus into the bike floor's record of setup values.
#include "shell/settings_bike_setup.h"

#include "bike/bike_setup.h"
#include "shell/settings.h"

// Carries the current state of the setup sliders and assist choices, field by field, into the
// global bike_setup_settings. The copy runs one way and replaces each field named here on every
// call, so a value written straight into that record lasts only until the next call. Nothing is
// clamped on the way: the numbers are in range because the editors of the sliders keep them there.
void settings_push_bike_setup() {
  bike_setup_settings_record& m = bike_setup_settings;
  m.leveling = leveling_setting.value;
  m.roll_damping = roll_damping_setting.value;
  m.roll_limit_angle = roll_limit_angle_setting.value;
  m.roll_limit_factor = roll_limit_factor_setting.value;
  m.steering_damping = steering_damping_setting.value;
  m.steering_strength = steering_strength_setting.value;
  m.max_steering_force = max_steering_force_setting.value;
  m.direct_steering = direct_steering_setting.value;
  m.slow_damping_speed = slow_damping_speed_setting.value;
  m.slow_damping_factor = slow_damping_factor_setting.value;
  m.land_damping_falloff = land_damping_falloff_setting.value;
  m.land_damping_factor = land_damping_factor_setting.value;
  m.full_lock_speed = full_lock_speed_setting.value;
  m.restricted_lock_speed = restricted_lock_speed_setting.value;
  m.restricted_lock_angle = restricted_lock_setting.value;
  m.auto_clutch_rpms = auto_clutch_rpms_setting.value;
  // The setting without "front" in its name feeds the front brake; the rear has a record of its
  // own, so the two torques can differ.
  m.brake_torque_front = brake_torque_setting.value;
  m.brake_torque_rear = rear_brake_torque_setting.value;
  m.max_dab_speed_mph = max_dab_speed_setting.value;
  m.countershaft_sprocket = front_sprocket_adjustment_setting.value;
  m.rear_sprocket = rear_sprocket_adjustment_setting.value;
  m.fork_compression = fork_compression_adjustment_setting.value;
  m.fork_rebound = fork_rebound_adjustment_setting.value;
  m.fork_spring_rate = fork_spring_rate_adjustment_setting.value;
  m.fork_preload = fork_preload_adjustment_setting.value;
  m.fork_oil_level = fork_oil_level_adjustment_setting.value;
  m.shock_compression = shock_compression_adjustment_setting.value;
  m.shock_rebound = shock_rebound_adjustment_setting.value;
  m.shock_spring_rate = shock_spring_rate_adjustment_setting.value;
  m.shock_preload = shock_preload_adjustment_setting.value;
  // The y records go to the vertical fields and the z records to the forward ones, for springs and
  // damping alike.
  m.rider_vertical_spring = rider_yspring_setting.value;
  m.rider_forward_spring = rider_zspring_setting.value;
  m.rider_vertical_damping = rider_ydamping_setting.value;
  m.rider_forward_damping = rider_zdamping_setting.value;
  m.rider_mass_distribution = rider_mass_distribution_setting.value;
  // Choices hand over the position of the selected item, not its text, so reordering a choice's
  // items changes what the number stands for.
  m.arcade_physics = arcade_setting.index;
  m.automatic_shifting = auto_shift_setting.index;
  m.dab_when_stopped = auto_dab_setting.index;
  m.realign_after_fall = auto_align_setting.index;
  m.front_brake = front_brake_setting.index;
  m.rear_brake = rear_brake_setting.index;
  m.stop_wheelies = stop_wheelies_setting.index;
}
