// Every user setting as one static record edited in place, the twenty control bindings, the control map and the
// table of configuration keys. The records live in the shell's services, so every floor may read them.
#pragma once
#include <cstdint>

#include "shell/settings_records.h"

// Race, view and sound.
extern choice_setting skill_setting;                  // "Robot Skill": Novice, Amateur, Expert
extern slider_setting laps_setting;                   // "Laps" 0..50 (5)
extern slider_setting minutes_setting;                // "Minutes" 0..60 (0)
extern choice_setting record_setting;                 // "Record Demo": No, Yes
extern choice_setting time_trial_abort_setting;       // "Backing Up Aborts Attempt": No, Yes (Yes)
extern slider_setting ghost_fade_distance_setting;    // "Ghost Fade Distance" 0..40 (10)
extern choice_setting playback_mode_setting;          // "Playback Mode": Playback Only, Race Against
extern choice_setting track_setting;                  // "Track": the long names of track_list, filled at start
extern choice_setting rigid_camera_setting;           // "Rigid 3rd person camera": No, Yes
extern slider_setting third_person_distance_setting;  // "3rd Person Distance" 5..40 (10)
extern slider_setting third_person_height_setting;    // "3rd Person Height" 0..20 (5)
extern slider_setting fov_setting;                    // "Field Of View" 10..170 degrees (110)
extern slider_setting first_person_angle_setting;     // "1st Person Angle" 0..40 (0)
extern slider_setting first_person_height_setting;    // "1st Person Height" 0..1 (0)
extern choice_setting hide_rider_setting;             // "Hide 1st Person Rider": No, Yes
extern slider_setting volume_setting;                 // "Volume" 0..10 (10)
extern text_setting server_name_setting;              // "Server": host name, at most 127 characters
constexpr const char* DEFAULT_SERVER_HOST = "localhost";

// The race slots "Gate 1" to "Gate 40", keys "slot00" to "slot39"; slot i is element i.
constexpr int32_t RACE_SLOT_SETTINGS = 40;
enum race_slot_item : int32_t { SLOT_EMPTY, SLOT_HUMAN, SLOT_ROBOT, SLOT_ROBOT_2_STROKE, SLOT_ROBOT_4_STROKE };
extern choice_setting race_slot_settings[RACE_SLOT_SETTINGS];

// Graphics.
extern choice_setting video_mode_setting;             // "Video Mode": filled at start from the display modes
extern choice_setting render_texture_setting;         // "Terrain Rendering Method" (Hardware/Direct)
extern choice_setting use_shader_setting;             // "Use Shader Programs": No, Yes (Yes)
extern choice_setting use_fbo_setting;                // "Use Framebuffer Objects": No, Yes (Yes); read, never written
extern choice_setting ground_mipmaps_setting;         // "Enable Ground Mipmaps": No, Yes (Yes)
extern slider_setting ground_detail_setting;          // "Ground Geometric Detail" 0..100 (50)
extern slider_setting ground_texture_detail_setting;  // "Ground Texture Levels" 0..10 (9)
extern choice_setting ground_texture_dim_setting;     // "Ground Texture Resolution": 32x32 .. 1024x1024 (128x128)
extern choice_setting texture_compress_setting;       // "Compress Textures": No, Yes, Always (Yes)
extern slider_setting model_detail_setting;           // "Model Geometric Detail" 0..100 (50)
extern slider_setting model_texture_detail_setting;   // "Model Texture Detail" 0..10 (9)
extern slider_setting roost_density_setting;          // "Roost Density" 0..1000, step 10 (250)
extern choice_setting reflections_setting;            // "Enable Reflections": No, Yes (Yes)
extern choice_setting lens_flare_setting;             // "Enable Lens Flares": No, Yes (Yes)

// Rider and bike: the setup block that the configuration and the bike setup files carry.
extern choice_setting bike_setting;          // "Bike": the stock bike names, bike_names order (450sxf(2013))
extern text_setting name_setting;            // "Name", at most 63 characters, insert mode ("Joe Motocross")
extern text_setting number_setting;          // "Number", at most 3 characters, overwrite mode ("999")
extern choice_setting rider_texture_setting; // "Riding Gear": the rider body texture variants, filled at start
extern choice_setting head_texture_setting;  // "Helmet": the helmet texture variants, filled at start
extern choice_setting bike_texture_setting;  // "Bike Graphics": the chosen bike's texture variants
extern choice_setting wheel_texture_setting; // "Wheel Graphics": the wheel texture variants, filled at start
extern slider_setting stability_setting;     // "Stability" 0..100 (100); its presets overwrite the group below
// The stability group.
extern slider_setting leveling_setting;              // "Leveling" 0..100 (20)
extern slider_setting roll_damping_setting;          // "Roll Damping" 0..100 (60)
extern slider_setting roll_limit_angle_setting;      // "Roll Limit Angle" 0..180 degrees (45)
extern slider_setting roll_limit_factor_setting;     // "Roll Limit Factor" 0..64 (10)
extern slider_setting steering_damping_setting;      // "Steering Damping" 0..100 (45)
extern slider_setting steering_strength_setting;     // "Steering Strength" 0..100 (75)
extern slider_setting max_steering_force_setting;    // "Max Steering Force" 0..1000, step 5 (400)
extern slider_setting direct_steering_setting;       // "Direct Steering" 0..1, step 0.125 (1)
extern slider_setting slow_damping_speed_setting;    // "Slow Damping Speed" 0..100 (40)
extern slider_setting slow_damping_factor_setting;   // "Slow Damping Factor" 1..10, step 0.25 (2)
extern slider_setting land_damping_falloff_setting;  // "Landing Damping Falloff" 0..0.5, step 0.0625 (0.25)
extern slider_setting land_damping_factor_setting;   // "Landing Damping Factor" 1..3, step 0.25 (2)
extern slider_setting full_lock_speed_setting;       // "Full Lock Speed" 1..100 (10)
extern slider_setting restricted_lock_speed_setting; // "Restricted Lock Speed" 1..100 (50)
extern slider_setting restricted_lock_setting;       // "Restricted Lock Angle" 0..45 degrees, step 0.125 (7.5)
// Assists.
extern choice_setting arcade_setting;            // "Arcade Physics": No, Yes (Yes)
extern choice_setting front_brake_setting;       // "Front Brake": Normal, Antilock (Antilock)
extern choice_setting rear_brake_setting;        // "Rear Brake": Normal, Antilock (Normal)
extern choice_setting stop_wheelies_setting;     // "Stop Wheelies": No, Yes, Front Only (No)
extern choice_setting auto_shift_setting;        // "Automatic Shifting": No, Yes (Yes)
extern choice_setting auto_dab_setting;          // "Dab When Stopped": No, Yes (Yes)
extern choice_setting auto_align_setting;        // "Realign After Fall": No, Yes (Yes)
extern choice_setting sticky_dab_setting;        // "Sticky Sit/Dab": No, Yes (No)
extern choice_setting reverse_steering_setting;  // "Reversed Steering": No, Yes (Yes)
extern choice_setting lean_indicator_setting;    // "Lean Indicator": No, Yes (Yes)
extern slider_setting auto_clutch_rpms_setting;  // "Auto Clutch RPMs" 0..5000, step 100 (5000)
extern slider_setting brake_torque_setting;      // "Braking Torque (Front)" 0..500, step 10 (250)
extern slider_setting rear_brake_torque_setting; // "Braking Torque (Rear)" 0..500, step 10 (250)
extern slider_setting max_dab_speed_setting;     // "Max Dab Speed (MPH)" 5..60 (20)
// Gearing and suspension: sprockets in teeth, the rest 0..100 with 50 the stock value.
extern slider_setting front_sprocket_adjustment_setting;     // "Countershaft Sprocket" -2..2 (0)
extern slider_setting rear_sprocket_adjustment_setting;      // "Rear Sprocket" -2..2 (0)
extern slider_setting fork_compression_adjustment_setting;   // "Fork Compression Damping"
extern slider_setting fork_rebound_adjustment_setting;       // "Fork Rebound Damping"
extern slider_setting fork_spring_rate_adjustment_setting;   // "Fork Spring Rate"
extern slider_setting fork_preload_adjustment_setting;       // "Fork Preload"
extern slider_setting fork_oil_level_adjustment_setting;     // "Fork Oil Level"
extern slider_setting shock_compression_adjustment_setting;  // "Shock Compression Damping"
extern slider_setting shock_rebound_adjustment_setting;      // "Shock Rebound Damping"
extern slider_setting shock_spring_rate_adjustment_setting;  // "Shock Spring Rate"
extern slider_setting shock_preload_adjustment_setting;      // "Shock Preload"
extern slider_setting rider_yspring_setting;                 // "Rider Vertical Spring" 0..100 (50)
extern slider_setting rider_ydamping_setting;                // "Rider Vertical Damping" 0..100 (50)
extern slider_setting rider_zspring_setting;                 // "Rider Forward Spring" 0..100 (50)
extern slider_setting rider_zdamping_setting;                // "Rider Forward Damping" 0..100 (50)
extern slider_setting rider_mass_distribution_setting;       // "Rider Mass Distribution" 0.33..0.5, step 0.01

// The "Bike" items: the stock bike names in the choice's order, and beside each the prefix of its texture variants
// (the four 50 cc bikes share the skins of the matching 125).
constexpr int32_t BIKE_CHOICE_COUNT = 45;
extern const char* const bike_names[BIKE_CHOICE_COUNT];
extern const char* const bike_texture_prefixes[BIKE_CHOICE_COUNT];

// The fifteen sliders that the stability presets overwrite, "Leveling" to "Restricted Lock Angle" in order.
constexpr int32_t STABILITY_GROUP_COUNT = 15;
extern slider_setting* const stability_group[STABILITY_GROUP_COUNT];

// The twenty control bindings: the first twelve feed the rider through the control map, the last eight are command
// keys tested against their key code.
enum control_binding_index : int32_t {
  BINDING_LEFT,
  BINDING_RIGHT,
  BINDING_THROTTLE,
  BINDING_FRONT_BRAKE,
  BINDING_REAR_BRAKE,
  BINDING_UPSHIFT,
  BINDING_DOWNSHIFT,
  BINDING_CLUTCH,
  BINDING_SIT_DAB,
  BINDING_BACK_UP,
  BINDING_LEAN_FORWARD,
  BINDING_LEAN_BACKWARD,
  BINDING_PAUSE,
  BINDING_STEP,
  BINDING_REWIND,
  BINDING_SKIP,
  BINDING_PREVIOUS_BIKE,
  BINDING_NEXT_BIKE,
  BINDING_CHAT,
  BINDING_SCREENSHOT,
  CONTROL_BINDING_COUNT
};
constexpr int32_t RIDER_BINDING_COUNT = 12;
extern control_binding control_bindings[CONTROL_BINDING_COUNT];

// Twelve rows feeding the rider's channels, then a row with a null binding.
constexpr int32_t CONTROL_MAP_ROWS = 13;
extern control_map_row control_map[CONTROL_MAP_ROWS];

// Every setting with a fixed configuration key, in the order the settings are listed: race, view and sound, then
// graphics, then the 53 of the setup block in their file order, then the bindings. The race slots are not in it
// (their keys are "slot%02d" of the slot). One of the four record pointers is set, the one of the kind.
enum setting_kind : int32_t { SETTING_SLIDER, SETTING_CHOICE, SETTING_TEXT, SETTING_BINDING };
enum setting_group : int32_t { SETTINGS_RACE_VIEW_SOUND, SETTINGS_GRAPHICS, SETTINGS_SETUP, SETTINGS_BINDINGS };
struct setting_entry {
  const char* key;  // configuration key, matched exactly
  int32_t kind;     // setting_kind
  int32_t group;    // setting_group
  slider_setting* slider;
  choice_setting* choice;
  text_setting* text;
  control_binding* binding;
};
constexpr int32_t SETUP_BLOCK_COUNT = 53;
extern const setting_entry settings_table[];
extern const int32_t settings_table_count;

// The entry whose key equals key exactly (case-sensitive); null for none or a null key.
const setting_entry* settings_find(const char* key);
