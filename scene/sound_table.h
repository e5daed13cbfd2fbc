// Sound tables: the "SOUNDTABLE" reader, the list of loaded tables and the cache of their sample files.
#pragma once
#include "scene/engine_sound_params.h"

struct stream;

// The loaded table of that exact name, else the file of that name read as a sound table and added to the list.
// Null when it cannot be read; the reasons and "Error reading '<name>'" are on the message line, and nothing is
// kept, so the next request tries the file again.
const sound_table* sound_table_load(const char* name);

// Reads a "SOUNDTABLE" text from s as a table called name (not added to the list); null on failure, with the
// messages of sound_table_load. Free the result with sound_table_free.
sound_table* sound_table_read(stream* s, const char* name);
void sound_table_free(sound_table* table);  // null does nothing

// The samples of a raw signed 16-bit little-endian mono file (each value / 32768), read once per name and kept in
// the cache; null when it cannot be opened or holds no complete sample. At most SOUND_SAMPLE_MAX are kept.
const float* sound_sample_load(const char* name, int32_t* count);

// Frees every loaded table and every cached sample file. The parameter sets that point at loaded tables must no
// longer be used; the built-in tables stay.
void sound_tables_free_all();
