// Loading the track folder named by current_track_dir into the track's state, and unloading it.
#pragma once
#include <cstdint>

#include "terrain/tile_defs.h"

// current_track_dir (terrain/terrain_files.h) names the folder; the caller sets it before loading.
extern const char* current_track_name;  // the loaded track's long name (interned); null when none is loaded
extern texture_id track_map_texture;    // the track's "map.png" for the HUD, 0 when missing

// Loads the track: terrain, lighting, gates, particle and flagger billboards, statues and their grid, the map,
// the trackside cameras and the track hash, drawing one loading frame. 1, or 0 when the terrain cannot be loaded
// (no track is loaded then, and nothing made by the load is left). The caller has unloaded the previous track.
int track_load();

// Frees the loaded track; current_track_dir is left to the caller.
void track_unload();
