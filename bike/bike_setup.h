// Setup values and riding assists of a bike: one clamping setter per value, the defaults, and the menus' values.
#pragma once
#include <cstdint>

struct bike_record;

// v limited to lo..hi; a value that is not a number becomes lo.
inline float setup_clamp(float v, float lo, float hi) { return !(v >= lo) ? lo : v > hi ? hi : v; }

// Riding-assist bits of bike_record::assist_flags.
constexpr uint8_t ASSIST_BIT0 = 0x01;              // a steering-assist behaviour
constexpr uint8_t ASSIST_WHEELIE_CUT = 0x02;       // engine torque cut in a wheelie
constexpr uint8_t ASSIST_WHEELIE_BRAKE = 0x04;     // front brake lets go while only the front wheel touches
constexpr uint8_t ASSIST_FRONT_ANTILOCK = 0x08;
constexpr uint8_t ASSIST_REAR_ANTILOCK = 0x10;
constexpr uint8_t ASSIST_AUTO_SHIFT = 0x20;
constexpr uint8_t ASSIST_AUTO_DAB = 0x40;          // dab when stopped
constexpr uint8_t ASSIST_AUTO_ALIGN = 0x80;        // realign after fall
constexpr uint8_t ARCADE_PHYSICS = 0x01;           // bit of bike_record::arcade_flags

// The setup values, each clamped into its range (see the record for units).
void bike_set_roll_damping(bike_record* bike, float value);          // 0..100
void bike_set_leveling(bike_record* bike, float value);              // 0..100
void bike_set_roll_limit_factor(bike_record* bike, float value);     // 0..64
void bike_set_roll_limit_angle(bike_record* bike, float value);      // 0..pi radians
void bike_set_steering_damping(bike_record* bike, float value);      // 0..100
void bike_set_steering_strength(bike_record* bike, float value);     // 0..100
void bike_set_max_steering_force(bike_record* bike, float value);    // 0..1000
void bike_set_direct_steering(bike_record* bike, float value);       // 0..1
void bike_set_slow_damping_speed(bike_record* bike, float value);    // 0..100
void bike_set_slow_damping_factor(bike_record* bike, float value);   // 1..10
void bike_set_land_damping_falloff(bike_record* bike, float value);  // 0..0.5
void bike_set_land_damping_factor(bike_record* bike, float value);   // 1..3
void bike_set_auto_clutch_rpms(bike_record* bike, float value);      // 0..5000
void bike_set_brake_torque(bike_record* bike, float value);          // 0..500
void bike_set_rear_brake_torque(bike_record* bike, float value);     // 0..500
void bike_set_max_dab_speed(bike_record* bike, float value);         // 7..100 ft/s
void bike_set_full_lock_speed(bike_record* bike, float value);       // 1..100
void bike_set_restricted_lock_speed(bike_record* bike, float value); // 1..100
void bike_set_restricted_lock(bike_record* bike, float value);       // 0..pi/4 radians

// Sprocket changes of -2..2 teeth each; final_drive follows.
void bike_set_sprocket_adjustment(bike_record* bike, float front, float rear);
// Damping factors 0.5..2 of the stock bases; spring, preload and oil 0..1 across the stock ranges.
void bike_set_fork_adjustment(bike_record* bike, float compression, float rebound, float spring, float preload,
                              float oil);
void bike_set_shock_adjustment(bike_record* bike, float compression, float rebound, float spring, float preload);
void bike_set_rider_springs(bike_record* bike, float vertical, float forward);  // each 0..1
void bike_set_rider_damping(bike_record* bike, float vertical, float forward);  // each 0..1
// The rider body's share of the rider's mass, 0.33..0.5; the frame carries the rest. total_mass stays.
void bike_set_rider_mass_distribution(bike_record* bike, float share);

// Assist bits; only the bits named are changed.
void bike_set_stop_wheelies(bike_record* bike, int32_t mode);  // mode 0..3 into bits 1-2
void bike_set_front_brake_antilock(bike_record* bike, int32_t on);
void bike_set_rear_brake_antilock(bike_record* bike, int32_t on);
void bike_set_auto_shift(bike_record* bike, int32_t on);
void bike_set_auto_dab(bike_record* bike, int32_t on);
void bike_set_auto_align(bike_record* bike, int32_t on);  // 0 or 1
void bike_set_assist_bit0(bike_record* bike, int32_t on);
void bike_set_arcade(bike_record* bike, int32_t on);

// The default setup of a new record.
void bike_setup_defaults(bike_record* bike);
// Pushes the setup menus' current values (bike_setup_settings) into the record.
void bike_apply_setup(bike_record* bike);

// Readers of the setup.
int32_t bike_get_stop_wheelies(const bike_record* bike);  // bits 1-2 as a mode 0..3
int32_t bike_get_front_brake_antilock(const bike_record* bike);
int32_t bike_get_rear_brake_antilock(const bike_record* bike);
int32_t bike_get_auto_shift(const bike_record* bike);
int32_t bike_get_auto_dab(const bike_record* bike);
int32_t bike_get_auto_align(const bike_record* bike);
int32_t bike_get_assist_bit0(const bike_record* bike);
int32_t bike_get_arcade(const bike_record* bike);
float bike_get_direct_steering(const bike_record* bike);
float bike_get_slow_damping_speed(const bike_record* bike);
float bike_get_slow_damping_factor(const bike_record* bike);
float bike_get_leveling(const bike_record* bike);
float bike_get_max_steering_force(const bike_record* bike);
float bike_get_roll_damping(const bike_record* bike);
float bike_get_roll_limit_angle(const bike_record* bike);
float bike_get_roll_limit_factor(const bike_record* bike);
float bike_get_steering_damping(const bike_record* bike);
float bike_get_steering_strength(const bike_record* bike);
float bike_get_max_rpm(const bike_record* bike);

// The values of the bike setup menus that bike_apply_setup pushes into a bike (sliders in menu units).
struct bike_setup_settings_record {
  double leveling;                // "Leveling" 0..100 (20)
  double roll_damping;            // "Roll Damping" 0..100 (60)
  double roll_limit_angle;        // "Roll Limit Angle" degrees 0..180 (45)
  double roll_limit_factor;       // "Roll Limit Factor" 0..64 (10)
  double steering_damping;        // "Steering Damping" 0..100 (45)
  double steering_strength;       // "Steering Strength" 0..100 (75)
  double max_steering_force;      // "Max Steering Force" 0..1000 (400)
  double direct_steering;         // "Direct Steering" 0..1 (1)
  double slow_damping_speed;      // "Slow Damping Speed" 0..100 (40)
  double slow_damping_factor;     // "Slow Damping Factor" 1..10 (2)
  double land_damping_falloff;    // "Landing Damping Falloff" 0..0.5 (0.25)
  double land_damping_factor;     // "Landing Damping Factor" 1..3 (2)
  double full_lock_speed;         // "Full Lock Speed" 1..100 (10)
  double restricted_lock_speed;   // "Restricted Lock Speed" 1..100 (50)
  double restricted_lock_angle;   // "Restricted Lock Angle" degrees 0..45 (7.5)
  double auto_clutch_rpms;        // "Auto Clutch RPMs" 0..5000 (5000)
  double brake_torque_front;      // "Braking Torque (Front)" 0..500 (250)
  double brake_torque_rear;       // "Braking Torque (Rear)" 0..500 (250)
  double max_dab_speed_mph;       // "Max Dab Speed (MPH)" 5..60 (20)
  double countershaft_sprocket;   // "Countershaft Sprocket" teeth -2..2 (0)
  double rear_sprocket;           // "Rear Sprocket" teeth -2..2 (0)
  double fork_compression;        // "Fork Compression Damping" 0..100, 50 = stock (50)
  double fork_rebound;            // "Fork Rebound Damping" (50)
  double fork_spring_rate;        // "Fork Spring Rate" 0..100 within the stock range (50)
  double fork_preload;            // "Fork Preload" (50)
  double fork_oil_level;          // "Fork Oil Level" (50)
  double shock_compression;       // "Shock Compression Damping" (50)
  double shock_rebound;           // "Shock Rebound Damping" (50)
  double shock_spring_rate;       // "Shock Spring Rate" (50)
  double shock_preload;           // "Shock Preload" (50)
  double rider_vertical_spring;   // "Rider Vertical Spring" 0..100 (50)
  double rider_forward_spring;    // "Rider Forward Spring" (50)
  double rider_vertical_damping;  // "Rider Vertical Damping" (50)
  double rider_forward_damping;   // "Rider Forward Damping" (50)
  double rider_mass_distribution; // "Rider Mass Distribution" 0.33..0.5 (0.33)
  int32_t arcade_physics;         // "Arcade Physics" 0 No, 1 Yes (1)
  int32_t automatic_shifting;     // "Automatic Shifting" 0 No, 1 Yes (1)
  int32_t dab_when_stopped;       // "Dab When Stopped" 0 No, 1 Yes (1)
  int32_t realign_after_fall;     // "Realign After Fall" 0 No, 1 Yes (1)
  int32_t front_brake;            // "Front Brake" 0 Normal, 1 Antilock (1)
  int32_t rear_brake;             // "Rear Brake" 0 Normal, 1 Antilock (0)
  int32_t stop_wheelies;          // "Stop Wheelies" 0 No, 1 Yes, 2 Front Only (0)
};
extern bike_setup_settings_record bike_setup_settings;
extern int32_t server_no_arcade;  // set by the race server's "no_arcade": arcade physics stays off
