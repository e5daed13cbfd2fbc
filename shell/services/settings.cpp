// Storage of the settings records with their labels, defaults and limits, the control bindings and the control map.
#include "shell/settings.h"

#include <iterator>

namespace {

// Gives the user settings their starting state as mutable static records, so values exist before
// any configuration or command line is applied. Nothing here runs: start-up code fills the lists
// left empty, and later code changes the current values inside these same records. A choice stores
// only an index into a list of strings, and several choices share one list. Much of the data is
// tied together by position, both between tables here and with the enums in the header, so an
// insertion or reordering in one place has to be mirrored in the other.
const char* const no_yes[] = {"No", "Yes"};
const char* const skills[] = {"Novice", "Amateur", "Expert"};
const char* const playback_modes[] = {"Playback Only", "Race Against"};
// The order must match race_slot_item in the header, since a slot's index is read as that enum:
// item 1 is SLOT_HUMAN and item 2 is SLOT_ROBOT.
const char* const slot_kinds[] = {"Empty", "Human", "Robot", "Robot (2 stroke)", "Robot (4 stroke)"};
const char* const render_methods[] = {"Software", "Hardware/Copy", "Hardware/Direct", "Shaders/Copy",
                                      "Shaders/Direct"};
// Each size doubles the one before, so item i is 32 << i on a side; the default index 2 gives 128.
const char* const texture_sizes[] = {"32x32", "64x64", "128x128", "256x256", "512x512", "1024x1024"};
// Three items, so the index is not a plain yes/no: testing it for non-zero would treat "Always"
// like "Yes".
const char* const compress_modes[] = {"No", "Yes", "Always"};
const char* const brake_modes[] = {"Normal", "Antilock"};
const char* const wheelie_modes[] = {"No", "Yes", "Front Only"};

// Writable arrays rather than string literals, because the text settings point at them and are
// edited in place. Each is one byte larger than the limit given in its record (127, 63 and 3) to
// leave room for the terminating zero. Those limits are written out by hand, so a change of size
// here must be made there too.
char server_name_text[128] = "localhost";
char name_text[64] = "Joe Motocross";
char number_text[4] = "999";

}  // namespace

// The arguments are given as value, minimum, maximum, step, but the record stores the step
// straight after the value. "Laps" given as 5, 0, 50, 1 therefore becomes value 5, step 1, minimum
// 0, maximum 50. A record written without the macro has to follow the record's order.
#define SLIDER(label, value, minimum, maximum, step) {label, value, step, minimum, maximum, {}, 0, 0}
// The count comes from std::size, so items must be a real array; a pointer would not compile.
// Adding a string to a list updates every choice built on it, but a default index after the
// insertion point must be moved by hand.
#define CHOICE(label, items, index) {label, items, int32_t(std::size(items)), index, {}}
// For lists known only at run time. Until items are filled in, the count is 0 and even index 0
// lies outside the list, so readers must check the range first, as current_item does when it
// returns null. Once filled, index 0 makes the first item the default.
#define LATE_CHOICE(label) {label, nullptr, 0, 0, {}}
#define KEY(label, name) {label, name, 0, nullptr, nullptr, 0.0f, 1.0f, {}}

choice_setting skill_setting = CHOICE("Robot Skill", skills, 0);
slider_setting laps_setting = SLIDER("Laps", 5, 0, 50, 1);
slider_setting minutes_setting = SLIDER("Minutes", 0, 0, 60, 1);
// With the no_yes list the index doubles as the truth value: 0 is "No" and 1 is "Yes". Reordering
// that shared list would invert every setting built on it.
choice_setting record_setting = CHOICE("Record Demo", no_yes, 0);
choice_setting time_trial_abort_setting = CHOICE("Backing Up Aborts Attempt", no_yes, 1);
slider_setting ghost_fade_distance_setting = SLIDER("Ghost Fade Distance", 10, 0, 40, 1);
choice_setting playback_mode_setting = CHOICE("Playback Mode", playback_modes, 0);
choice_setting track_setting = LATE_CHOICE("Track");
choice_setting rigid_camera_setting = CHOICE("Rigid 3rd person camera", no_yes, 0);
slider_setting third_person_distance_setting = SLIDER("3rd Person Distance", 10, 5, 40, 1);
slider_setting third_person_height_setting = SLIDER("3rd Person Height", 5, 0, 20, 1);
slider_setting fov_setting = SLIDER("Field Of View", 110, 10, 170, 1);
slider_setting first_person_angle_setting = SLIDER("1st Person Angle", 0, 0, 40, 1);
// The step is 1/32, which binary floating point holds exactly, so 32 steps lead from 0 to exactly
// 1 without rounding drift.
slider_setting first_person_height_setting = SLIDER("1st Person Height", 0, 0, 1, 0.03125);
choice_setting hide_rider_setting = CHOICE("Hide 1st Person Rider", no_yes, 0);
slider_setting volume_setting = SLIDER("Volume", 10, 0, 10, 1);
// The 1 near the end selects insert mode, as for "Name"; "Number" has 0 there and overwrites
// instead.
text_setting server_name_setting = {"Server", 127, server_name_text, 0, 1, {}};

#define SLOT(label, index) CHOICE(label, slot_kinds, index)
// Element i is "Gate i+1" and has the configuration key of i, so "Gate 20" is element 19 with key
// "slot19". The default line-up is one human at gate 20 with five robots around it, at gates 18,
// 19, 21, 22 and 23; the other gates are empty.
choice_setting race_slot_settings[RACE_SLOT_SETTINGS] = {
    SLOT("Gate 1", 0),  SLOT("Gate 2", 0),  SLOT("Gate 3", 0),  SLOT("Gate 4", 0),  SLOT("Gate 5", 0),
    SLOT("Gate 6", 0),  SLOT("Gate 7", 0),  SLOT("Gate 8", 0),  SLOT("Gate 9", 0),  SLOT("Gate 10", 0),
    SLOT("Gate 11", 0), SLOT("Gate 12", 0), SLOT("Gate 13", 0), SLOT("Gate 14", 0), SLOT("Gate 15", 0),
    SLOT("Gate 16", 0), SLOT("Gate 17", 0), SLOT("Gate 18", 2), SLOT("Gate 19", 2), SLOT("Gate 20", 1),
    SLOT("Gate 21", 2), SLOT("Gate 22", 2), SLOT("Gate 23", 2), SLOT("Gate 24", 0), SLOT("Gate 25", 0),
    SLOT("Gate 26", 0), SLOT("Gate 27", 0), SLOT("Gate 28", 0), SLOT("Gate 29", 0), SLOT("Gate 30", 0),
    SLOT("Gate 31", 0), SLOT("Gate 32", 0), SLOT("Gate 33", 0), SLOT("Gate 34", 0), SLOT("Gate 35", 0),
    SLOT("Gate 36", 0), SLOT("Gate 37", 0), SLOT("Gate 38", 0), SLOT("Gate 39", 0), SLOT("Gate 40", 0),
};

// Index 0 stands for "Default Fullscreen" once start-up has filled the list, so that is the mode
// used when nothing else is chosen.
choice_setting video_mode_setting = LATE_CHOICE("Video Mode");
choice_setting render_texture_setting = CHOICE("Terrain Rendering Method", render_methods, 2);
choice_setting use_shader_setting = CHOICE("Use Shader Programs", no_yes, 1);
choice_setting use_fbo_setting = CHOICE("Use Framebuffer Objects", no_yes, 1);
choice_setting ground_mipmaps_setting = CHOICE("Enable Ground Mipmaps", no_yes, 1);
slider_setting ground_detail_setting = SLIDER("Ground Geometric Detail", 50, 0, 100, 1);
slider_setting ground_texture_detail_setting = SLIDER("Ground Texture Levels", 9, 0, 10, 1);
choice_setting ground_texture_dim_setting = CHOICE("Ground Texture Resolution", texture_sizes, 2);
choice_setting texture_compress_setting = CHOICE("Compress Textures", compress_modes, 1);
slider_setting model_detail_setting = SLIDER("Model Geometric Detail", 50, 0, 100, 1);
slider_setting model_texture_detail_setting = SLIDER("Model Texture Detail", 9, 0, 10, 1);
slider_setting roost_density_setting = SLIDER("Roost Density", 250, 0, 1000, 10);
choice_setting reflections_setting = CHOICE("Enable Reflections", no_yes, 1);
choice_setting lens_flare_setting = CHOICE("Enable Lens Flares", no_yes, 1);

// The current entry's text itself becomes local_rider.bike, so these strings identify the bike and
// are not just labels. The explicit array size means a missing entry would compile and leave a
// null pointer at the end.
const char* const bike_names[BIKE_CHOICE_COUNT] = {
    "450sxf(2013)", "crf450(2013)", "kx450f(2013)", "rmz450(2013)", "yz450f(2013)", "350sxf(2013)",
    "450sxf(2011)", "crf450(2011)", "kx450f(2011)", "rmz450(2011)", "yz450f(2011)", "350sxf(2011)",
    "250sx(2012)",  "cr250(2007)",  "kx250(2006)",  "rm250(2008)",  "yz250(2012)",  "250sxf(2013)",
    "crf250(2013)", "kx250f(2013)", "rmz250(2013)", "yz250f(2013)", "250sxf(2009)", "crf250(2009)",
    "kx250f(2009)", "rmz250(2009)", "yz250f(2009)", "crf250(2008)", "kx250f(2008)", "rmz250(2008)",
    "yz250f(2008)", "crf250(2007)", "kx250f(2007)", "rmz250(2007)", "yz250f(2007)", "yz250f_se(2006)",
    "125sx",        "cr125",        "kx125",        "rm125",        "yz125",        "rs50cr",
    "rs50kx",       "rs50rm",       "rs50yz",
};
// Parallel to bike_names: entry i is the prefix for bike i, so both tables must change together.
// For example, index 41 pairs "rs50cr" with "cr125-". Prefixes are not unique, since indices 2 and
// 8 both give "kx450f-", so a bike cannot be found from its prefix.
const char* const bike_texture_prefixes[BIKE_CHOICE_COUNT] = {
    "450sxfv2013-", "crf450v2013-", "kx450f-",      "rmz450-",      "yz450f-",      "350sxfv2013-",
    "450sxf-",      "crf450-",      "kx450f-",      "rmz450-",      "yz450f-",      "350sxf-",
    "250sx-",       "cr250-",       "kx250-",       "rm250-",       "yz250-",       "250sxfv2013-",
    "crf250v2010-", "kx250fv2013-", "rmz250v2010-", "yz250fv2010-", "250sxf-",      "crf250-",
    "kx250f-",      "rmz250-",      "yz250f-",      "crf250-",      "kx250f-",      "rmz250-",
    "yz250f-",      "crf250-",      "kx250f-",      "rmz250-",      "yz250f-",      "yz250f_se-",
    "125sx-",       "cr125-",       "kx125-",       "rm125-",       "yz125-",       "cr125-",
    "kx125-",       "rm125-",       "yz125-",
};

choice_setting bike_setting = {"Bike", bike_names, BIKE_CHOICE_COUNT, 0, {}};
text_setting name_setting = {"Name", 63, name_text, 0, 1, {}};
text_setting number_setting = {"Number", 3, number_text, 0, 0, {}};
// For this and the next three choices, local_rider_from_settings turns the index into a data path
// only if items points at the matching variant list's own names array. Before the list is
// attached, or with a copy of the names, the result is null, which means the default texture.
choice_setting rider_texture_setting = LATE_CHOICE("Riding Gear");
choice_setting head_texture_setting = LATE_CHOICE("Helmet");
choice_setting bike_texture_setting = LATE_CHOICE("Bike Graphics");
choice_setting wheel_texture_setting = LATE_CHOICE("Wheel Graphics");
slider_setting stability_setting = SLIDER("Stability", 100, 0, 100, 1);
slider_setting leveling_setting = SLIDER("Leveling", 20, 0, 100, 1);
slider_setting roll_damping_setting = SLIDER("Roll Damping", 60, 0, 100, 1);
slider_setting roll_limit_angle_setting = SLIDER("Roll Limit Angle", 45, 0, 180, 1);
slider_setting roll_limit_factor_setting = SLIDER("Roll Limit Factor", 10, 0, 64, 1);
slider_setting steering_damping_setting = SLIDER("Steering Damping", 45, 0, 100, 1);
slider_setting steering_strength_setting = SLIDER("Steering Strength", 75, 0, 100, 1);
slider_setting max_steering_force_setting = SLIDER("Max Steering Force", 400, 0, 1000, 5);
slider_setting direct_steering_setting = SLIDER("Direct Steering", 1, 0, 1, 0.125);
slider_setting slow_damping_speed_setting = SLIDER("Slow Damping Speed", 40, 0, 100, 1);
slider_setting slow_damping_factor_setting = SLIDER("Slow Damping Factor", 2, 1, 10, 0.25);
slider_setting land_damping_falloff_setting = SLIDER("Landing Damping Falloff", 0.25, 0, 0.5, 0.0625);
slider_setting land_damping_factor_setting = SLIDER("Landing Damping Factor", 2, 1, 3, 0.25);
slider_setting full_lock_speed_setting = SLIDER("Full Lock Speed", 10, 1, 100, 1);
slider_setting restricted_lock_speed_setting = SLIDER("Restricted Lock Speed", 50, 1, 100, 1);
slider_setting restricted_lock_setting = SLIDER("Restricted Lock Angle", 7.5, 0, 45, 0.125);
choice_setting arcade_setting = CHOICE("Arcade Physics", no_yes, 1);
choice_setting front_brake_setting = CHOICE("Front Brake", brake_modes, 1);
choice_setting rear_brake_setting = CHOICE("Rear Brake", brake_modes, 0);
// The third item, "Front Only", has index 2, so code has to compare the index rather than treat it
// as a flag.
choice_setting stop_wheelies_setting = CHOICE("Stop Wheelies", wheelie_modes, 0);
choice_setting auto_shift_setting = CHOICE("Automatic Shifting", no_yes, 1);
choice_setting auto_dab_setting = CHOICE("Dab When Stopped", no_yes, 1);
choice_setting auto_align_setting = CHOICE("Realign After Fall", no_yes, 1);
choice_setting sticky_dab_setting = CHOICE("Sticky Sit/Dab", no_yes, 0);
choice_setting reverse_steering_setting = CHOICE("Reversed Steering", no_yes, 1);
choice_setting lean_indicator_setting = CHOICE("Lean Indicator", no_yes, 1);
slider_setting auto_clutch_rpms_setting = SLIDER("Auto Clutch RPMs", 5000, 0, 5000, 100);
slider_setting brake_torque_setting = SLIDER("Braking Torque (Front)", 250, 0, 500, 10);
slider_setting rear_brake_torque_setting = SLIDER("Braking Torque (Rear)", 250, 0, 500, 10);
slider_setting max_dab_speed_setting = SLIDER("Max Dab Speed (MPH)", 20, 5, 60, 1);
// The two sprocket sliders are the only ones whose range goes below zero: they hold a change in
// teeth, with 0 leaving the stock sprocket.
slider_setting front_sprocket_adjustment_setting = SLIDER("Countershaft Sprocket", 0, -2, 2, 1);
slider_setting rear_sprocket_adjustment_setting = SLIDER("Rear Sprocket", 0, -2, 2, 1);
slider_setting fork_compression_adjustment_setting = SLIDER("Fork Compression Damping", 50, 0, 100, 1);
slider_setting fork_rebound_adjustment_setting = SLIDER("Fork Rebound Damping", 50, 0, 100, 1);
slider_setting fork_spring_rate_adjustment_setting = SLIDER("Fork Spring Rate", 50, 0, 100, 1);
slider_setting fork_preload_adjustment_setting = SLIDER("Fork Preload", 50, 0, 100, 1);
slider_setting fork_oil_level_adjustment_setting = SLIDER("Fork Oil Level", 50, 0, 100, 1);
slider_setting shock_compression_adjustment_setting = SLIDER("Shock Compression Damping", 50, 0, 100, 1);
slider_setting shock_rebound_adjustment_setting = SLIDER("Shock Rebound Damping", 50, 0, 100, 1);
slider_setting shock_spring_rate_adjustment_setting = SLIDER("Shock Spring Rate", 50, 0, 100, 1);
slider_setting shock_preload_adjustment_setting = SLIDER("Shock Preload", 50, 0, 100, 1);
slider_setting rider_yspring_setting = SLIDER("Rider Vertical Spring", 50, 0, 100, 1);
slider_setting rider_ydamping_setting = SLIDER("Rider Vertical Damping", 50, 0, 100, 1);
slider_setting rider_zspring_setting = SLIDER("Rider Forward Spring", 50, 0, 100, 1);
slider_setting rider_zdamping_setting = SLIDER("Rider Forward Damping", 50, 0, 100, 1);
// The default equals the minimum, so the value can only be raised. Neither 0.33 nor the 0.01 step
// is exact in binary, so repeated steps may miss round values slightly; avoid testing for
// equality.
slider_setting rider_mass_distribution_setting = SLIDER("Rider Mass Distribution", 0.33, 0.33, 0.5, 0.01);

// Pointers to the records above, so a write through this table changes the live setting. Presets
// address the sliders by position, which makes the order part of the contract. "Stability" itself
// is left out because it selects the preset rather than being overwritten by it.
slider_setting* const stability_group[STABILITY_GROUP_COUNT] = {
    &leveling_setting,           &roll_damping_setting,          &roll_limit_angle_setting,
    &roll_limit_factor_setting,  &steering_damping_setting,      &steering_strength_setting,
    &max_steering_force_setting, &direct_steering_setting,       &slow_damping_speed_setting,
    &slow_damping_factor_setting, &land_damping_falloff_setting, &land_damping_factor_setting,
    &full_lock_speed_setting,    &restricted_lock_speed_setting, &restricted_lock_setting,
};

// Indexed by control_binding_index, so the rows must keep the enum's order; swapping two would
// give each action the other's label and key. The rider's twelve controls come first and the
// command keys follow. The "Rewind" key is a single backslash, escaped in the source.
control_binding control_bindings[CONTROL_BINDING_COUNT] = {
    KEY("Left", "left"),
    KEY("Right", "right"),
    KEY("Throttle", "x"),
    KEY("Front Brake", "c"),
    KEY("Rear Brake", "v"),
    KEY("Upshift", "up"),
    KEY("Downshift", "down"),
    KEY("Clutch", "z"),
    KEY("Sit/Dab", "right ctrl"),
    KEY("Back up", "b"),
    KEY("Lean Forward", "n"),
    KEY("Lean Backward", "m"),
    KEY("Pause", "pause"),
    KEY("Step", "."),
    KEY("Rewind", "\\"),
    KEY("Skip", "/"),
    KEY("Previous Bike", "["),
    KEY("Next Bike", "]"),
    KEY("Chat", "t"),
    KEY("Screenshot", "s"),
};

// Paired controls share a channel with opposite signs: left is +1 and right -1 on steering,
// upshift +1 and downshift -1 on shifting, lean backward +1 and forward -1 on leaning. The row
// with the null binding marks the end and is counted in CONTROL_MAP_ROWS, so a new row goes before
// it and the constant grows by one. Command keys such as "Pause" have no row because they feed no
// rider channel.
control_map_row control_map[CONTROL_MAP_ROWS] = {
    {&control_bindings[BINDING_LEFT], CHANNEL_STEER, 1.0f, 0.0f},
    {&control_bindings[BINDING_RIGHT], CHANNEL_STEER, -1.0f, 0.0f},
    {&control_bindings[BINDING_THROTTLE], CHANNEL_THROTTLE, 1.0f, 0.0f},
    {&control_bindings[BINDING_FRONT_BRAKE], CHANNEL_FRONT_BRAKE, 1.0f, 0.0f},
    {&control_bindings[BINDING_REAR_BRAKE], CHANNEL_REAR_BRAKE, 1.0f, 0.0f},
    {&control_bindings[BINDING_UPSHIFT], CHANNEL_SHIFT, 1.0f, 0.0f},
    {&control_bindings[BINDING_DOWNSHIFT], CHANNEL_SHIFT, -1.0f, 0.0f},
    {&control_bindings[BINDING_CLUTCH], CHANNEL_CLUTCH, 1.0f, 0.0f},
    {&control_bindings[BINDING_SIT_DAB], CHANNEL_SIT_DAB, 1.0f, 0.0f},
    {&control_bindings[BINDING_BACK_UP], CHANNEL_BACK_UP, 1.0f, 0.0f},
    {&control_bindings[BINDING_LEAN_FORWARD], CHANNEL_LEAN, -1.0f, 0.0f},
    {&control_bindings[BINDING_LEAN_BACKWARD], CHANNEL_LEAN, 1.0f, 0.0f},
    {nullptr, 0, 0.0f, 0.0f},
};
