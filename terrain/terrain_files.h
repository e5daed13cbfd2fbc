// The terrain files of a track folder: loading them into the terrain record, saving the editable ones, releasing.
#pragma once
#include <cstdint>

struct stream;
struct terrain_record;

// The folder name of the loaded track (set by the track loader before loading; null when none is loaded). The
// terrain save writes into "@" + this folder.
extern const char* current_track_dir;

// Opens folder + "/" + name; when that fails and complain is set, shows "Can't open '<path>'". Null on failure.
stream* track_file_open(const char* folder, const char* name, const char* mode, int complain);

// Reads what is left of a track file and says whether it was damaged: 1 when its gzip data was damaged or cut
// off, or more than 64 MiB were left unread. An optional file that was damaged is refused whole.
int track_file_damaged(stream* s);

// Loads the terrain of a track folder, composing ground textures on the requested path (1..3) where the
// machine allows. 1 on success; 0 leaves the record empty. The caller has released the previous terrain.
int terrain_load(terrain_record* t, const char* folder, int32_t requested_path);

// The parts of the load that need no GL, each also what a fuzz target drives:
// "terrain.hf" with its heights (inline, or "terrain.png" beside it), the sizes and the complete error pass; 1, or
// 0 after its message, with whatever it allocated left in the record for terrain_free.
int terrain_heights_load(terrain_record* t, const char* folder);
// The tile map of a record whose size and tile count (1..256) are set: every cell lowered below the tile count.
// 1, or 0 when the file ends early (the map stays allocated in the record).
int terrain_tile_map_read(terrain_record* t, stream* s);
// The decal list of a record whose size is set: decals whose numbers read and are finite and whose picture is an
// "@" data name, added to the grid. A damaged file is refused whole (its message shown), leaving no decal list.
void terrain_decals_read(terrain_record* t, stream* s);

// Releases everything the load created and resets the record.
void terrain_free(terrain_record* t);

// Writes "terrain.hf", "terrain.png", "shading.ppm", "shadingx2.ppm", "tilemap" and "decals" (when the track has
// a decal list) of the current track into its folder below the user folder, as one set: the old files are replaced
// only once every new one was written whole. 1 on success; 0 at the first failure, with the old files untouched.
int terrain_save(terrain_record* t);
