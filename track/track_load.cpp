// Loading a track folder into the track's state in the order the track hash needs, and unloading it again.
#include "track/track_load.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "base/intern.h"
#include "base/ripemd160.h"
#include "base/stream.h"
#include "bike/bike_services.h"
#include "editor/editor_services.h"
#include "graphics/texture_cache.h"
#include "graphics/texture_upload.h"
#include "platform/quav_gl_window.h"
#include "platform/quav_log.h"
#include "scene/scene_services.h"
#include "shell/shell_services.h"
#include "terrain/ground_settings.h"
#include "terrain/lens_flare.h"
#include "terrain/lighting.h"
#include "terrain/terrain.h"
#include "terrain/terrain_files.h"
#include "track/billboards.h"
#include "track/flaggers.h"
#include "track/statue_grid.h"
#include "track/statues.h"
#include "track/timing_gates.h"
#include "track/track_files.h"
#include "track/track_hash.h"
#include "track/track_list.h"
#include "track/trackside_cameras.h"

// Builds the state of one track from the folder in current_track_dir and takes it down again.
// track_load creates the object tables first, then reads the files in an order where later steps
// use what earlier ones left: the gates add statues, and the grid and the shape hashing need the
// full statue table. One digest context runs through the whole load, so moving a hash call changes
// the track's hash. track_unload must run before another track is loaded.
const char* current_track_name = nullptr;
texture_id track_map_texture = 0;

namespace {

// The ground path each "Terrain Rendering Method" asks for.
constexpr int32_t REQUESTED_PATH[5] = {GROUND_PATH_CPU, GROUND_PATH_COPY, GROUND_PATH_FBO, GROUND_PATH_COPY,
                                       GROUND_PATH_FBO};

// Needs current_track_dir to be set, since track_data_name returns null without it; track_load
// checks this before its first call.
void hash_track_file(ripemd160_context* digest, const char* file) {
  char* name = track_data_name(file);
  track_hash_file(digest, name);
  std::free(name);
}

// Runs read over the track's file when it opens.
void read_track_file(const char* file, void (*read)(stream*)) {
  stream* s = track_data_open(file, "rb");
  if (!s) return;
  read(s);
  file_close(s);
}

void log_texture_memory(const char* after) {
  if (verbose_level)
    quav_log("%lu bytes texture memory used after %s\n", (unsigned long)texture_memory_bytes, after);
}

void free_object_lists() {
  statue_grid_free();
  statues_free();
  billboards_free();
  flaggers_free();
}

// Does nothing without a window or when no frame can be begun, so a load can run without drawing.
void draw_loading_frame() {
  if (!main_window) return;
  quav_frame_surface* surface = quav_frame_begin(main_window);
  if (!surface) return;
  scene_set_projection(float(surface->width), float(surface->height), field_of_view);
  loading_screen_draw("Loading track...");
  quav_frame_end(main_window);
}

}  // namespace

int track_load() {
  if (!current_track_dir) return 0;
  if (!current_terrain) current_terrain = &terrain_instance;
  current_track_name = intern_string(track_long_name(current_track_dir));
  // The digest stays local until the load has succeeded; a failed load leaves track_hash as it
  // was.
  ripemd160_context digest;
  ripemd160_init(&digest);
  // The tables must exist before the gates are read, because timing_gates_load adds a statue for
  // each start slot.
  billboards_create();
  statues_create();
  flaggers_create();
  statue_grid_create();
  draw_loading_frame();

  for (const char* file : {"terrain.hf", "terrain.png", "texturelist", "tilemap", "tileinfo"})
    hash_track_file(&digest, file);
  char* folder = track_data_name("");
  folder[std::strlen(folder) - 1] = '\0';  // "@" + folder, without the "/"
  if (verbose_level) quav_log("Loading '%s'\n", folder);
  char* lighting = track_data_name("lighting");
  lighting_load(lighting);
  std::free(lighting);
  // Keeps the index inside REQUESTED_PATH: a setting of -1 becomes 0 and takes the CPU path, while
  // 7 becomes 4 and takes the FBO path.
  int32_t method = render_texture < 0 ? 0 : render_texture > 4 ? 4 : render_texture;
  int loaded = terrain_load(current_terrain, folder, REQUESTED_PATH[method]);
  std::free(folder);
  if (!loaded) {
    // Undoes the steps made so far. With current_track_dir cleared as well, another track_load
    // returns 0 at once until the caller sets a folder again.
    free_object_lists();
    lens_flares_free();
    current_track_dir = nullptr;
    current_track_name = nullptr;
    return 0;
  }
  log_texture_memory("hf creation");
  rider_state_height_origin = current_terrain->min_height;  // before ruts can lower the terrain's minimum

  hash_track_file(&digest, "timing_gates");
  char* gates = track_data_name("timing_gates");
  timing_gates_load(gates);
  std::free(gates);

  for (int32_t i = 0; i < PARTICLE_BILLBOARDS; ++i)
    particle_billboard[i] = billboard_add(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, nullptr);
  read_track_file("flaggers", flaggers_read);
  log_texture_memory("flagger creation");

  // Marks where the entries of the "statues" and "billboards" files begin. Start-gate statues and
  // particle billboards were added above and so lie below these indexes; anything added earlier or
  // later shifts that border.
  first_editable_statue = statue_table.count;
  first_editable_billboard = billboard_table.count;
  read_track_file("billboards", billboards_read);
  log_texture_memory("billboard creation");
  hash_track_file(&digest, "statues");
  read_track_file("statues", statues_read);
  log_texture_memory("statue creation");

  char* map = track_data_name("map.png");
  track_map_texture = texture_load(map);
  std::free(map);
  // Runs once both sources of statues, the start slots and the "statues" file, have filled the
  // table.
  statue_grid_rebuild();
  if (editor_enabled) editor_init(main_window, current_terrain);
  // Walks statue_table, so it has to follow the reading of the statues, and it must come before
  // the digest is closed.
  track_hash_statue_shapes(&digest);
  ripemd160_final(&digest);

  char* cameras = track_data_name("cameras");
  trackside_cameras_load(cameras);
  std::free(cameras);
  for (int i = 0; i < RIPEMD160_DIGEST_SIZE; ++i) track_hash[i] = digest.digest[i];
  return 1;
}

void track_unload() {
  quav_log("Deallocating track\n");
  // The editor was started last on top of the loaded objects, so it is shut down before they are
  // freed.
  if (editor_enabled) editor_shutdown();
  timing_gates_free();
  statue_grid_free();
  statues_free();  // each statue's private shape, then the table
  lens_flares_free();
  billboards_free();
  flaggers_free();
  if (current_terrain) terrain_free(current_terrain);
  track_map_texture = 0;
  current_track_name = nullptr;
  quav_log("Finished deallocating track\n");
}
