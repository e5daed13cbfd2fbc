// The shutdown: everything start-up and the races made, released in its order, and "@config" written.
#include <ode/ode.h>

#include "autopilot/autopilot_services.h"
#include "base/array.h"
#include "base/stream.h"
#include "bike/bike_record.h"
#include "bike/bike_services.h"
#include "platform/quav_audio.h"
#include "platform/quav_axis.h"
#include "platform/quav_gl_window.h"
#include "platform/quav_log.h"
#include "platform/quav_time.h"
#include "race/race_services.h"
#include "race/race_state.h"
#include "race/series.h"
#include "scene/engine_sound.h"
#include "scene/scene_services.h"
#include "shell/binding_capture.h"
#include "shell/config_file.h"
#include "shell/game_run.h"
#include "shell/settings.h"
#include "shell/shell_doors.h"
#include "shell/shell_services.h"
#include "shell/startup_lists.h"
#include "terrain/terrain_files.h"
#include "track/track_load.h"
#include "physics/physics_world.h"
#include "track/trackside_cameras.h"
#include "race/track_collide.h"

// Releases in dependency order what start-up and the races made. The contact joints go first, then
// the bikes, the demo files and the track, then the physics world and ODE itself. Axes and the
// audio device were opened on the main window, so they are closed before it is destroyed. The run
// also comes here when no first frame could be drawn, so a resource that may not exist is tested
// first or tracked in game_run.
void game_shutdown() {
  net_client_disconnect_now();
  net_client_reset();
  series_finish_event();
  line_store_save_and_empty(lines_kind);
  // ODE's dWorldDestroy leaves joints that belong to a group alone, so the group needs its own
  // destroy call.
  if (contact_group) dJointGroupDestroy(contact_group);
  contact_group = nullptr;
  quav_log("Deallocating bikes\n");
  for (int32_t i = 0; i < MAX_RIDERS; ++i) {
    engine_sound_free(i);
    if (rider_slots[i]) bike_free(rider_slots[i]);
    rider_slots[i] = nullptr;
  }
  race_result_count = 0;
  quav_log("Finished deallocating bikes\n");
  if (demo_playback.file) demo_play_close();
  demo_playback.file = nullptr;
  demo_playback.rider_count = 0;
  demo_record_close();
  if (current_track_name) track_unload();
  current_track_dir = nullptr;
  if (physics_world) {
    dWorldDestroy(physics_world);
    physics_world = nullptr;
  }
  // dInitODE2 runs only after a good first frame; world_made keeps dCloseODE paired with it.
  if (game_run.world_made) dCloseODE();
  track_collide_forget();
  array_free(&trackside_camera_list);
  game_run.world_made = 0;
  // The loop variable is a reference to the pointer, so the null lands in game_run itself.
  for (quav_axis*& axis : game_run.cursor_axes) {
    quav_axis_close(axis);
    axis = nullptr;
  }
  if (binding_capture) binding_capture_end();
  for (control_binding& b : control_bindings) {
    quav_axis_close(b.axis);
    b.axis = nullptr;
  }
  if (audio_device) quav_audio_close(audio_device);
  audio_device = nullptr;
  if (game_run.audio_recording && !file_close(game_run.audio_recording)) quav_log("Error writing the audio recording\n");
  game_run.audio_recording = nullptr;
  quav_gl_window_destroy(main_window);
  main_window = nullptr;
  engine_sound_tables_free();
  config_write();
  quav_log(nullptr);
  udp_cleanup();
  startup_lists_free();
  series_free_all();
  quav_sleep(1, 0);
}
