// The track hash: the digest of the files that define a track, which a race server compares between clients.
#pragma once
#include <cstdint>

#include "base/ripemd160.h"

// RIPEMD-160 over "terrain.hf", "terrain.png", "texturelist", "tilemap", "tileinfo", "timing_gates" and "statues"
// as far as each exists, then each distinct statue shape file; made by track_load.
extern uint8_t track_hash[RIPEMD160_DIGEST_SIZE];

// Adds the bytes of the file name (as the stream layer delivers them) to the digest; a file that does not open
// adds nothing.
void track_hash_file(ripemd160_context* context, const char* name);
// Adds every distinct statue shape file, in statue order, once.
void track_hash_statue_shapes(ripemd160_context* context);
// The hash as 40 lower-case hexadecimal digits and a terminating zero.
void track_hash_text(char text[2 * RIPEMD160_DIGEST_SIZE + 1]);
