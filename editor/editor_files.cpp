// The editor's life and files: its state made when a track loads and freed when it unloads, "edinfo" with the
// gradients, and the save of every editable track file.
#include "editor/editor_files.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/array.h"
#include "base/message_line.h"
#include "base/stream.h"
#include "base/xmalloc.h"
#include "editor/editor_state.h"
#include "terrain/finite_values.h"
#include "terrain/terrain.h"
#include "terrain/terrain_files.h"
#include "track/billboards.h"
#include "track/statues.h"
#include "track/timing_gates.h"
#include "track/track_files.h"

namespace {

// The text after a command word, or null when the line (after white space) does not start with the word followed
// by white space or its end.
const char* command_arguments(const char* line, const char* word) {
  while (std::isspace(static_cast<unsigned char>(*line))) ++line;
  const size_t n = std::strlen(word);
  if (std::strncmp(line, word, n) != 0) return nullptr;
  const char* rest = line + n;
  if (*rest && !std::isspace(static_cast<unsigned char>(*rest))) return nullptr;
  while (std::isspace(static_cast<unsigned char>(*rest))) ++rest;
  return rest;
}

bool in_bounds(float v) { return std::isfinite(v) && std::fabs(v) <= EDINFO_MAX_COORDINATE; }

}  // namespace

void edinfo_read(stream* s) {
  editor_state_record& e = editor_state;
  char line[EDINFO_LINE_BYTES];
  while (stream_gets(s, line, sizeof line)) {
    if (const char* a = command_arguments(line, "add_gradient")) {
      float x0, z0, x1, z1;
      if (std::sscanf(a, "%f %f %f %f", &x0, &z0, &x1, &z1) != 4) continue;
      if (!in_bounds(x0) || !in_bounds(z0) || !in_bounds(x1) || !in_bounds(z1)) continue;
      if (e.gradients.count >= EDINFO_MAX_GRADIENTS) continue;
      editor_gradient_add(x0, z0, x1, z1);
    } else if (const char* b = command_arguments(line, "add_point")) {
      int type;
      float distance, height;
      if (std::sscanf(b, "%d %f %f", &type, &distance, &height) != 3) continue;
      if (e.selected_gradient < 0 || e.selected_gradient >= e.gradients.count) continue;
      if (!in_bounds(distance) || !in_bounds(height)) continue;
      gradient& g = array_get<gradient>(&e.gradients, e.selected_gradient);
      if (g.points.count >= EDINFO_MAX_POINTS) continue;
      if (g.points.count > 0 && distance < array_get<profile_point>(&g.points, g.points.count - 1).distance)
        continue;  // the profile stays ordered by distance
      profile_point p = {distance, height};
      uint8_t kind = type == 1 ? 1 : 0;
      if (!array_append(&g.points, &p)) continue;
      if (!array_append(&g.types, &kind)) array_pop(&g.points);  // both lists keep the same count
    }
  }
}

namespace {

void read_edinfo() {
  stream* s = track_data_open("edinfo", "rb");
  if (!s) return;
  edinfo_read(s);
  file_close(s);
}

// The Tile slider's top: the last of the leading plain tiles (both ground types the tile's own number), at least 0.
double plain_tile_maximum(const terrain_record* t) {
  int32_t i = 0;
  while (i < t->tile_count && i < MAX_TILES) {
    const tile_code c = t->tile_codes[i];
    if (((c >> 16) & 0xff) != i || ((c >> 8) & 0xff) != i) break;
    ++i;
  }
  return i > 1 ? double(i - 1) : 0.0;
}

// A start-gate statue moved or turned in the editor takes its slot along, so the edit is saved with the slots
// (a slot places its statue 3 feet ahead of itself). Slots whose statue stands where the slot put it are left as
// they are, so a save without edits writes the same numbers.
void start_slots_follow_statues() {
  for (int32_t i = 0; i < start_slot_count; ++i) {
    start_gate_slot& slot = start_slots[i];
    if (slot.statue < 0 || slot.statue >= statue_table.count) continue;
    const statue& s = array_get<statue>(&statue_table, slot.statue);
    const float h = slot.heading;
    const float x = slot.x - 3.0f * std::sin(h), z = slot.z - 3.0f * std::cos(h);
    if (s.x == x && s.z == z && s.heading == h && s.height_offset == slot.y) continue;
    if (!all_finite({s.x, s.z, s.heading, s.height_offset})) continue;
    slot.heading = s.heading;
    slot.x = s.x + 3.0f * std::sin(s.heading);
    slot.z = s.z + 3.0f * std::cos(s.heading);
    slot.y = s.height_offset;
  }
}

void free_gradient_lists() {
  editor_state_record& e = editor_state;
  for (int32_t i = 0; i < e.gradients.count; ++i) {
    gradient& g = array_get<gradient>(&e.gradients, i);
    array_free(&g.points);
    array_free(&g.types);
  }
  array_free(&e.gradients);
}

}  // namespace

int32_t editor_gradient_add(float x0, float z0, float x1, float z1) {
  editor_state_record& e = editor_state;
  gradient g = {x0, z0, x1, z1, array_create(sizeof(profile_point)), array_create(sizeof(uint8_t))};
  if (!array_append(&e.gradients, &g)) {
    array_free(&g.points);
    array_free(&g.types);
    return -1;
  }
  e.selected_gradient = e.gradients.count - 1;
  e.selected_point = -1;
  return e.selected_gradient;
}

void editor_start(quav_window*, terrain_record* t) {
  editor_state_record& e = editor_state;
  e.held = e.right_held = 0;
  e.terrain = t;
  e.line_anchor[0] = e.line_anchor[1] = -1.0f;
  e.view_centre[0] = e.view_centre[1] = t->terrain_size / 2.0f;
  e.stroke_ticks = 0;
  e.tool = TOOL_RAISE;
  e.selected_gradient = e.selected_gate = e.selected_point = e.placed_billboard = -1;
  // The first track billboard and the first statue that is no start gate: the dirt particles' billboards and the
  // start-gate statues are never selected as objects of their own.
  e.selected_billboard = first_editable_billboard;
  e.selected_statue = first_editable_statue;
  e.current_decal = 0;
  e.drag_part = 0;
  e.hovered_widget = -1;
  e.last_mouse[0] = e.last_mouse[1] = -1;
  e.gradients = array_create(sizeof(gradient));
  e.decal_selection = array_create(sizeof(int32_t));
  const size_t cells = size_t(t->grid_side) * size_t(t->grid_side);
  for (undo_snapshot& s : e.undo_ring) {
    s.second_colour = t->normal_map ? static_cast<uint8_t*>(xmalloc(cells * 3)) : nullptr;
    s.colour = static_cast<uint8_t*>(xmalloc(cells * 3));
    s.heights = static_cast<float*>(xmalloc(cells * sizeof(float)));
  }
  e.undo_next = e.undo_count = 0;
  e.working_heights = static_cast<float*>(xmalloc(cells * sizeof(float)));
  e.dirty = 1;
  e.status = "OK";
  undo_commit();
  editor_widgets.tile.maximum = plain_tile_maximum(t);
  if (editor_widgets.tile.value > editor_widgets.tile.maximum) editor_widgets.tile.value = editor_widgets.tile.maximum;
  read_edinfo();
  e.status = "OK";
}

void editor_stop() {
  editor_state_record& e = editor_state;
  std::free(e.working_heights);
  e.working_heights = nullptr;
  for (undo_snapshot& s : e.undo_ring) {
    std::free(s.second_colour);
    std::free(s.colour);
    std::free(s.heights);
    s = {};
  }
  e.undo_count = e.undo_next = 0;
  free_gradient_lists();
  array_free(&e.decal_selection);
  e.terrain = nullptr;
  e.held = e.right_held = 0;
}

int edinfo_save() {
  stream* s = track_data_open("edinfo", "wb");
  if (!s) {
    show_message("Can't open 'edinfo'\n");
    return 0;
  }
  const editor_state_record& e = editor_state;
  int written = 1;
  for (int32_t i = 0; i < e.gradients.count && written; ++i) {
    const gradient& g = array_get<gradient>(&e.gradients, i);
    written = stream_printf(s, "add_gradient %f %f %f %f\n", double(g.x0), double(g.z0), double(g.x1),
                            double(g.z1)) > 0;
    for (int32_t k = 0; k < g.points.count && written; ++k) {
      const profile_point& p = array_get<profile_point>(&g.points, k);
      const int type = k < g.types.count ? array_get<uint8_t>(&g.types, k) : 0;
      written = stream_printf(s, "add_point %d %f %f\n", type, double(p.distance), double(p.height)) > 0;
    }
  }
  if (!file_close(s) || !written) {
    show_message("Error writing 'edinfo'\n");
    return 0;
  }
  return 1;
}

int editor_save() {
  start_slots_follow_statues();
  int ok = billboards_save();
  ok &= timing_gates_save();
  ok &= editor_state.terrain ? terrain_save(editor_state.terrain) : 0;
  ok &= statues_save();
  ok &= edinfo_save();
  editor_state.status = ok ? "Saved!" : "Save failed!";
  return ok;
}
