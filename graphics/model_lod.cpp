// Detail levels: finding a model's "_lod<N>" files in the file index, keeping them by distance, choosing one to draw.
#include "graphics/model_lod.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/file_index.h"
#include "graphics/model_load.h"
#include "scene/scene_services.h"

// Levels hang off the base model through next_lod, sorted by rising switch distance. Loading finds
// and inserts them, and drawing walks the chain until a level is still too far off. The base model
// is not part of the sorting and serves whenever no level qualifies.
float lod_scale = 1.0f;
float lod_bias = 0.0f;
float model_detail = 50.0f;

// Walking a pointer to the link, not to the record, makes insertion at the front, middle and end
// the same. Into 4, 16 a level of 8 goes between them.
void model_insert_detail_level(model_record* model, model_record* level) {
  model_record** link = &model->next_lod;
  while (*link && (*link)->lod_distance < level->lod_distance) link = &(*link)->next_lod;
  level->next_lod = *link;
  *link = level;
}

void model_load_detail_levels(model_record* model, const char* name) {
  if (name[0] != '@') return;
  const char* dot = std::strrchr(name, '.');
  if (!dot) return;
  // Drops the "@" and the extension, as index entries are compared without the "@".
  const std::string base(name + 1, dot);
  const char* const* names = file_list();
  if (!names) return;
  for (; *names; ++names) {
    const char* entry = *names;
    if (std::strncmp(entry, base.data(), base.size()) != 0 || std::strncmp(entry + base.size(), "_lod", 4) != 0)
      continue;
    const char* number = entry + base.size() + 4;
    // Only a number counts: strtod would also take words such as "inf" or "nan".
    if (!(*number >= '0' && *number <= '9') && *number != '.' && *number != '-' && *number != '+') continue;
    char* end = nullptr;
    // Parsing stops at the first character that cannot belong to a number, so "_lod3.qm" gives 3
    // and a distance of 8, and "_lod-1.qm" gives 0.5.
    double n = std::strtod(number, &end);
    if (end == number) continue;
    std::string level_name = std::string("@") + entry;
    if (level_name.size() > 3 && level_name.compare(level_name.size() - 3, 3, ".gz") == 0)
      level_name.resize(level_name.size() - 3);
    model_record* level = model_read_file(level_name.c_str());
    if (!level) continue;
    level->lod_distance = static_cast<float>(std::exp2(n));
    model_insert_detail_level(model, level);
  }
}

model_record* model_detail_level(model_record* model, const float* position) {
  float dx = position[0] - scene_camera.position[0];
  float dy = position[1] - scene_camera.position[1];
  float dz = position[2] - scene_camera.position[2];
  // Squared distances avoid a square root, hence lod_scale is squared too.
  float s = lod_scale * lod_scale * (dx * dx + dy * dy + dz * dz);
  model_record* chosen = model;
  for (model_record* level = model->next_lod; level; level = level->next_lod) {
    float x = level->lod_distance - lod_bias;
    // A bias beyond the switch distance makes x negative; the sign test keeps its square from
    // blocking the level. Stopping early relies on the sorted chain: at distance 10 with defaults,
    // level 8 is taken (64 <= 100) and 16 ends the search (256 > 100).
    if (x > 0.0f && x * x > s) break;
    chosen = level;
  }
  return chosen;
}
