// The game shell's globals that the lower floors read: the open window and audio output, the game clock and the settings they consult.
#pragma once
#include <cstdint>

#include "platform/growable_array.h"

struct quav_window;
struct quav_audio_device;

extern quav_window* main_window;         // the program's window with its GL context; null until the entry point opens it
extern quav_audio_device* audio_device;  // the open audio output; null when there is none
extern double game_clock;                // game time in seconds, advanced by the frame loop
extern int32_t verbose_level;            // 0, 1 (--debug) or 2 (--super-debug)
extern int32_t message_lines;            // setting "message_lines": the most message lines shown at once (default 5)
extern float lod_scale;                  // model detail distances are multiplied by this (from "Model Geometric Detail")
extern float lod_bias;                   // and shortened by this; defaults 1 and 0 (detail 50)
extern int32_t reflections_enabled;      // index of the "Enable Reflections" choice: 0 No, 1 Yes (default)
extern int32_t texture_reduction;        // largest mip levels dropped from textures and images not named "!...", 0..4
extern int32_t texture_compress;         // "Compress Textures" index: 0 No, 1 Yes (as the file says, default), 2 Always

// The terrain and what the ground drawing reads of the render settings (values derived at start-up).
struct terrain_record;
extern terrain_record* current_terrain;  // the one terrain record, set at start-up to the static record
extern int32_t frame_width;              // pixels of the frame being drawn, set every frame
extern int32_t frame_height;
extern float erode_amount;               // strength of the wheel ruts; 0 (off) unless "--erode" gives a value
extern int32_t roost_frequency;          // dirt particles per wheel per tick in hundredths, 0..1000 ("Roost Density")
extern int32_t knockout_table[16];       // extra down ticks of a crash by crash count (entry min(count, 15)); all 0
                                         // until the race server's "knockout" command fills them
extern int32_t no_vertex_arrays;         // 1 for "--novertexarrays"
extern int32_t shaders_in_use;           // 1 when the GLSL programs are built and used
extern int32_t terrain_normal_maps_on;   // shaders in use and a "Shaders/..." terrain rendering method
extern int32_t render_texture;           // "Terrain Rendering Method" index 0..4 (default 2, "Hardware/Direct")
extern int32_t ground_texture_dim;       // "Ground Texture Resolution" index 0..5: block size 32 << index (default 2)
extern int32_t ground_texture_skip;      // clip levels below it are not drawn: 10 - "Ground Texture Levels" (9),
                                         // clamped 0..10, or "--texture-detail" clamped 0..4 (default 1)
extern float ground_detail_tolerance;    // 0.125 / "Ground Geometric Detail" (50), or "--detail" (default 0.0025)
extern int32_t ground_mipmaps;           // "Enable Ground Mipmaps" 0 No, 1 Yes (default 1)
extern int32_t lens_flare;               // "Enable Lens Flares" 0 off, 1 on (default 1)

// The physics world (gravity (0, -32, 0), the library's defaults otherwise) and the joint group of every contact
// joint and motor of a tick. The entry point creates both before any race and destroys them at shutdown; the race
// step steps the world and empties the group. Both null until then. (dWorldID and dJointGroupID.)
struct dxWorld;
struct dxJointGroup;
extern dxWorld* physics_world;
extern dxJointGroup* contact_group;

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

// What the track reads and keeps of the shell.
extern int32_t editor_enabled;  // 1 for "--editor": the track loader calls the editor's hooks
extern float model_detail;      // "Model Geometric Detail" slider 0..100 (default 50); at 10 or less far statues go
extern float field_of_view;     // "Field Of View" slider, degrees (default 110)

// The tracks found at start-up: folder names and long names side by side.
struct track_list_record {
  const char** folders;     // count folder names; null while the list is empty
  const char** long_names;  // count long names, in the same order
  int32_t count;            // >= 0
  int32_t selected;         // the menus' chosen track, 0..count-1 (0 when empty)
};
extern track_list_record track_list;

// A rider as the settings or the server describe it: texture names null (or "") for the bike's default.
struct rider_description {
  const char* bike;    // stock bike name; null = the stock table's first bike
  const char* gear;    // riding gear
  const char* helmet;
  const char* skin;    // bike graphics
  const char* wheels;  // wheel graphics
  char number[8];      // race number text, at most 3 characters are carried by demos and the server
};
// The local rider of an offline race: the chosen bike, the current entry of each texture list (null when the
// choice lies outside its list) and the number setting's text.
extern rider_description local_rider;

// The multiplayer client as lower floors see it. The client fills it; race start and the race step read it.
struct net_client_record {
  int32_t socket;             // the socket word, -1 offline
  int32_t own_slot;           // this client's rider slot while online
  int32_t own_start_gate;     // the start-gate place the server gave the local rider; NO_SLOT (160) while it only
                              // watches
  int32_t start_tick;         // the server tick at which the gate drops in the race it started
  const char* track;          // the track folder the server races on (checked against the track list), or null
  int32_t slot_kinds[160];    // the server's slot kinds; race start with this array is an online race
  rider_description riders[160];  // per slot, the riders the server described
};
extern net_client_record net_client;
extern int32_t newest_state_tick[];  // per rider slot 0..159: the tick of its newest state from the server
extern int32_t practice_mode;        // 1 for "--practice": every robot gets the "tester" personality
extern float free_camera_position[3];  // the free camera's eye; race start puts it 5 ft above the viewed rider

struct tracked_rig;
extern tracked_rig* tracked_rig_ptr;  // the rig a first-person camera may follow; null unless something creates one

// Lists that live for the whole run (created empty by the entry point, or by their first user).
extern growable_array trackside_camera_list;    // of trackside_camera (track/trackside_cameras.h)
extern growable_array collide_scratch_lists[2];  // 32-bit statue indices, the rider collision's merge space
