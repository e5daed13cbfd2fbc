// The engine sounds of the rider slots, made on a slot's first set-up, and the scene's engine sound doors.
#include <cstdlib>
#include <new>

#include "base/xmalloc.h"
#include "platform/quav_audio.h"
#include "race/race_services.h"
#include "scene/engine_sound.h"
#include "scene/scene_services.h"
#include "scene/sound_table.h"

namespace {

engine_sound* slot_sounds[MAX_RIDERS] = {};  // null until the slot's first set-up and after it is freed

bool valid_slot(int32_t slot) { return slot >= 0 && slot < MAX_RIDERS; }

}  // namespace

engine_sound* engine_sound_of_slot(int32_t slot) { return valid_slot(slot) ? slot_sounds[slot] : nullptr; }

void engine_sound_slot_setup(int32_t slot, bike_record* bike, const char* graphics_name) {
  if (!valid_slot(slot)) return;
  if (!slot_sounds[slot]) slot_sounds[slot] = new (xmalloc(sizeof(engine_sound))) engine_sound();
  engine_sound_setup(slot_sounds[slot], bike, graphics_name);
}

void engine_sound_slot_free(int32_t slot) {
  if (!valid_slot(slot) || !slot_sounds[slot]) return;
  quav_sound_free(slot_sounds[slot]->handle);
  std::free(slot_sounds[slot]);
  slot_sounds[slot] = nullptr;
}

void engine_sound_slot_level(int32_t slot, float level) {
  if (valid_slot(slot) && slot_sounds[slot]) slot_sounds[slot]->level = level;
}

void engine_sound_install() {
  engine_sound_init = engine_sound_slot_setup;
  engine_sound_free = engine_sound_slot_free;
  engine_sound_set_level = engine_sound_slot_level;
}

void engine_sound_tables_free() { sound_tables_free_all(); }
