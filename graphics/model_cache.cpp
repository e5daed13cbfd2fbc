// The model cache: loading models once by name, renewing their generation on a hit, and releasing stale ones.
#include "graphics/model_cache.h"

#include <cstdio>
#include <cstring>

#include "base/array.h"
#include "base/message_line.h"
#include "base/xmalloc.h"
#include "graphics/model_load.h"
#include "graphics/model_lod.h"
#include "platform/quav_log.h"

// Holds loaded models by name and frees those no longer in use, judged by a generation stamp. A
// load searches the array first: a hit is restamped with the current generation, while a miss
// reads the file, appends the model and then attaches its detail levels. To survive a generation
// change, a model with a nonzero stamp has to be loaded again after the change and before the
// stale models are released.
growable_array model_cache = {nullptr, 0, 0, static_cast<int32_t>(sizeof(model_record*))};
int32_t model_generation = 0;

namespace {

bool same_ignoring_case(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
    if (x != y) return false;
    if (x == 0) return true;
  }
}

void free_parts(mesh_part* part) {
  while (part) {
    // The link lives inside the block about to be freed, so it is read first.
    mesh_part* next = part->next;
    mesh_part_free(part);
    part = next;
  }
}

}  // namespace

model_record* model_load(const char* name) {
  if (!model_cache.data) model_cache = array_create(sizeof(model_record*));
  for (int32_t i = 0; i < model_cache.count; ++i) {
    model_record* model = array_get<model_record*>(&model_cache, i);
    bool exact = std::strcmp(model->name, name) == 0;
    // Names that differ only in ASCII case share one model, and the file is not read a second
    // time.
    if (!exact && !same_ignoring_case(model->name, name)) continue;
    if (!exact) {
      char text[1000];
      std::snprintf(text, sizeof text, "Warning: case mismatch on '%.900s'", name);
      show_message(text);
    }
    model->generation = model_generation;
    return model;
  }
  model_record* model = model_read_file(name);
  if (!model) return nullptr;
  model->next_lod = nullptr;
  model->lod_distance = 0.0f;
  model->generation = model_generation;
  if (!array_append(&model_cache, &model)) out_of_memory_stop();
  model_load_detail_levels(model, name);
  return model;
}

const char* model_name(const model_record* model) { return model ? model->name : nullptr; }

void model_free(model_record* model) {
  // Detail levels go before the model, since their chain starts in its first part, which is freed
  // last.
  model_record* level = model->next_lod;
  while (level) {
    model_record* further = level->next_lod;
    free_parts(level->next);
    mesh_part_free(level);
    level = further;
  }
  free_parts(model->next);
  mesh_part_free(model);
}

void models_release_stale() {
  // Going from the end, a removal moves only entries already visited, so none is skipped.
  for (int32_t i = model_cache.count - 1; i >= 0; --i) {
    model_record* model = array_get<model_record*>(&model_cache, i);
    // With the current generation at 3, stamps 0 and 3 stay and a stamp of 2 is released.
    if (model->generation == 0 || model->generation == model_generation) continue;
    if (verbose_level >= 1) {
      char text[1000];
      std::snprintf(text, sizeof text, "deleting model %.900s", model->name);
      show_message(text);
    }
    model_free(model);
    array_remove(&model_cache, i);
  }
}
