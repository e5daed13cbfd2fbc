// Storage of the shell globals that lower floors read; the shell itself sets them.
#include "shell/shell_services.h"

quav_window* main_window = nullptr;
quav_audio_device* audio_device = nullptr;
double game_clock = 0.0;
int32_t verbose_level = 0;
int32_t message_lines = 5;
float lod_scale = 1.0f;
float lod_bias = 0.0f;
int32_t reflections_enabled = 1;
int32_t texture_reduction = 0;
int32_t texture_compress = 1;
terrain_record* current_terrain = nullptr;
int32_t frame_width = 0;
int32_t frame_height = 0;
float erode_amount = 0.0f;
int32_t roost_frequency = 250;
int32_t knockout_table[16] = {};
int32_t no_vertex_arrays = 0;
int32_t shaders_in_use = 0;
int32_t terrain_normal_maps_on = 0;
int32_t render_texture = 2;
int32_t ground_texture_dim = 2;
int32_t ground_texture_skip = 1;
float ground_detail_tolerance = 0.0025f;
int32_t ground_mipmaps = 1;
int32_t lens_flare = 1;
dxWorld* physics_world = nullptr;
dxJointGroup* contact_group = nullptr;
bike_setup_settings_record bike_setup_settings = {
    20, 60, 45, 10, 45, 75, 400, 1, 40, 2, 0.25, 2, 10, 50, 7.5, 5000, 250, 250, 20, 0, 0,
    50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 0.33,
    1, 1, 1, 1, 1, 0, 0};
int32_t server_no_arcade = 0;
int32_t editor_enabled = 0;
float model_detail = 50.0f;
float field_of_view = 110.0f;
track_list_record track_list = {nullptr, nullptr, 0, 0};
rider_description local_rider = {nullptr, nullptr, nullptr, nullptr, nullptr, "1"};
net_client_record net_client = {-1, 0, 160, 0, nullptr, {}, {}};
int32_t newest_state_tick[160] = {};
int32_t practice_mode = 0;
float free_camera_position[3] = {0.0f, 0.0f, 0.0f};
tracked_rig* tracked_rig_ptr = nullptr;
growable_array trackside_camera_list = {};
growable_array collide_scratch_lists[2] = {};
