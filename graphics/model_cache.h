// The model cache: models loaded once by name, stamped with a load generation, and released when stale.
#pragma once
#include <cstdint>

#include "graphics/model.h"
#include "platform/growable_array.h"

// Pointers to model records in load order; created with capacity 16 on first use. Detail levels are not in it.
extern growable_array model_cache;

// The current load generation; race start advances it when the track changes. Generation 0 marks start-up models.
extern int32_t model_generation;

// The cached model of that name (exact match, else a case-insensitive one with a warning), its generation renewed;
// otherwise the model read from the file with its detail levels, added to the cache. Null when it cannot be read.
// The model stays owned by the cache.
model_record* model_load(const char* name);

// The name the model was loaded from.
const char* model_name(const model_record* model);

// Frees every cached model whose generation is neither 0 nor current, with its detail levels and display lists.
void models_release_stale();

// Frees one model: its detail levels, its parts and their display lists (the cache entry is the caller's).
void model_free(model_record* model);
