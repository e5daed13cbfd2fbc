// The cold track load the start-up and track benchmarks share.
#pragma once
#include "base/data_folders.h"
#include "base/file_index.h"
#include "graphics/model_cache.h"
#include "graphics/texture_cache.h"
#include "terrain/terrain_files.h"
#include "track/track_load.h"

// Forgets what a previous run found: the search folders, the file index, and the textures and models of the
// caches, so the next load reads everything again.
inline void bench_caches_cold() {
  search_dirs_forget();
  file_index_forget();
  ++texture_generation;
  ++model_generation;
  textures_release_stale();
  models_release_stale();
}

// Builds the file index and loads the track of folder (current_terrain set by the caller); false when it fails.
inline bool bench_track_load(const char* folder) {
  file_index_build();
  current_track_dir = folder;
  return track_load();
}
