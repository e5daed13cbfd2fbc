// The track hash: feeding track files and statue shape files to the digest.
#include "track/track_hash.h"

#include <cstdio>
#include <cstring>

#include "base/array.h"
#include "base/stream.h"
#include "physics/collision_shape.h"
#include "track/statues.h"

// Feeds whole files into a digest context that the caller owns, and prints the finished digest as
// text. The order of calls decides the result, and track_hash is filled by track_load after the
// last file.
uint8_t track_hash[RIPEMD160_DIGEST_SIZE] = {};

void track_hash_file(ripemd160_context* context, const char* name) {
  stream* s = file_open(name, "rb");
  if (!s) return;
  uint8_t piece[1024];
  uint32_t n;
  while ((n = stream_read(s, piece, sizeof piece)) > 0) ripemd160_update(context, piece, n);
  file_close(s);
}

void track_hash_statue_shapes(ripemd160_context* context) {
  growable_array taken = array_create(sizeof(const char*));
  for (int32_t i = 0; i < statue_table.count; ++i) {
    const statue& s = array_get<statue>(&statue_table, i);
    if (!s.shape) continue;
    const char* name = shape_name(s.shape);
    int seen = 0;
    // Names are compared by their text, not by pointer, so statues whose shapes share a name add
    // that file once.
    for (int32_t k = 0; k < taken.count && !seen; ++k) seen = std::strcmp(array_get<const char*>(&taken, k), name) == 0;
    if (seen) continue;
    array_append(&taken, &name);
    track_hash_file(context, name);
  }
  array_free(&taken);
}

void track_hash_text(char text[2 * RIPEMD160_DIGEST_SIZE + 1]) {
  // Each call also writes a zero, which the next byte's digits overwrite; the last zero lands at
  // index 40.
  for (int i = 0; i < RIPEMD160_DIGEST_SIZE; ++i) std::snprintf(text + 2 * i, 3, "%02x", track_hash[i]);
}
