// The "timing_gates" file: start slots with their start-gate statues, the gates, the lap lists and their writer.
#include "track/timing_gates.h"

#include "platform/quav_check.h"
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "autopilot/autopilot_services.h"
#include "base/array.h"
#include "base/intern.h"
#include "base/math_constants.h"
#include "base/message_line.h"
#include "base/stream.h"
#include "base/stream_scanf.h"
#include "base/xmalloc.h"
#include "platform/quav_log.h"
#include "terrain/finite_values.h"
#include "terrain/terrain_files.h"
#include "terrain/track_names.h"
#include "track/statues.h"
#include "track/track_files.h"

// A track's start slots, gates and lap lists are read from one text file into shared tables,
// looked up by step number, and written back in the same layout. Loading first clears the old
// tables, parses into local arrays, and publishes gates only after the file proved whole and both
// laps usable. Start slots are kept even when there are no gates. Their statues are added after
// the damage check, so a refused file leaves none behind. The line store and route plans are sized
// from the lap lists, so they are created and freed together with the gates.
timing_gate* timing_gate_table = nullptr;
int32_t timing_gate_count = 0;
int32_t* gate_sequence = nullptr;
int32_t first_lap_steps = 0;
int32_t normal_lap_steps = 0;
start_gate_slot start_slots[MAX_START_SLOTS] = {};
int32_t start_slot_count = 0;

namespace {

const char* const DEFAULT_NAMES[3] = {"@startgate.qm", "@startgate.ppm", "@startgate.shp"};

// 1 when text, after white space, is the word followed by white space or the end.
int begins_with_word(const char* text, const char* word) {
  while (std::isspace(static_cast<unsigned char>(*text))) ++text;
  // The word must end where the text does or at white space, so a longer word that merely starts
  // with it does not match.
  size_t n = std::strlen(word);
  return std::strncmp(text, word, n) == 0 && (text[n] == '\0' || std::isspace(static_cast<unsigned char>(text[n])));
}

// Reads up to MAX_LAP_STEPS integers into list; their count.
int32_t read_lap_list(stream* s, int32_t* list) {
  // The list ends at the first thing that is not an integer, normally the title of the next list.
  int32_t n = 0;
  while (n < MAX_LAP_STEPS && stream_scanf(s, " %d", &list[n]) == 1) ++n;
  return n;
}

float wrap_heading(float h) {
  // A heading already in range is returned untouched, so it gains no rounding error from the wrap.
  if (h >= -PI && h <= PI) return h;
  // For h = 4 this is about 1.137 turns; the fraction 0.137 maps to about -2.283, which is 4 - 2
  // pi. The result stays below STATUE_FAR_HEADING, so a start gate is turned with its slot and not
  // treated as a far-sized statue.
  double turns = (double(h) + PI) / (2.0 * PI);
  return float((turns - std::floor(turns)) * 2.0 * PI - PI);
}

// The statue names of the slots read so far (interned, null for none); their statues are placed once the whole
// file has read undamaged.
const char* slot_names[MAX_START_SLOTS][3];

// Parses one slot line; 0 when it gives fewer than four numbers.
int read_slot(const char* line) {
  float x, y, z, h;
  char names[3][1024];
  int n = std::sscanf(line, " [ %f %f %f ] %f %1023s %1023s %1023s", &x, &y, &z, &h, names[0], names[1], names[2]);
  // A blank line also fails here, which ends the slot list in the caller.
  if (n < 4 || !all_finite({x, y, z, h})) return 0;
  // Reporting success lets the caller read on to "checkpoints:", where a 0 would end the list and
  // lose the gates.
  if (start_slot_count >= MAX_START_SLOTS) return 1;  // slots past the last one are passed over
  const char** chosen = slot_names[start_slot_count];
  for (int k = 0; k < 3; ++k) {
    // Each name has its own default: a line with four numbers and one name takes that model but
    // the default picture and shape.
    chosen[k] = DEFAULT_NAMES[k];
    if (n > 4 + k) chosen[k] = track_name_ok(names[k]) ? intern_string(names[k]) : nullptr;  // "null" and others: none
  }
  start_gate_slot& slot = start_slots[start_slot_count++];
  slot.x = x;
  slot.y = y;
  slot.z = z;
  slot.heading = wrap_heading(h);
  // No statue exists yet; -1 marks that until the statues are placed.
  slot.statue = -1;
  return 1;
}

// Places the start-gate statue of every slot read, 3 feet ahead of it.
void place_slot_statues() {
  for (int32_t i = 0; i < start_slot_count; ++i) {
    start_gate_slot& slot = start_slots[i];
    float h = slot.heading;
    const char* const* chosen = slot_names[i];
    // Ahead of a slot is (-sin h, -cos h), so heading 0 puts the gate 3 lower in z. The slot's y
    // is passed as the height above the ground.
    slot.statue = statue_add(slot.x - 3.0f * std::sin(h), slot.y, slot.z - 3.0f * std::cos(h), h, chosen[0],
                             chosen[1], chosen[2]);
  }
}

// Closes the file; a damaged one is refused whole, with its message. 1 when it was whole.
int close_whole(stream* s) {
  // The damage has to be asked for while the stream is still open.
  int damaged = track_file_damaged(s);
  file_close(s);
  if (!damaged) return 1;
  show_message("Error reading timing_gates: the file is damaged");
  // Slots were stored directly in the shared table while reading, so a refusal must clear them
  // again.
  timing_gates_free();
  return 0;
}

// A null name equals nothing, not even another null, so a slot whose gate lacks a part is not
// taken for the default one.
int names_equal(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }

int slot_uses_defaults(const start_gate_slot& slot) {
  // A slot without a valid statue has no names to write and counts as default, which also keeps
  // the caller from indexing the table with -1.
  if (slot.statue < 0 || slot.statue >= statue_table.count) return 1;
  const statue& s = array_get<statue>(&statue_table, slot.statue);
  return names_equal(s.model_name, DEFAULT_NAMES[0]) && names_equal(s.texture_name, DEFAULT_NAMES[1]) &&
         names_equal(s.shape_name, DEFAULT_NAMES[2]);
}

const char* name_or_null(const char* name) { return name ? name : "null"; }

void clear_line_slot(line_slot* slot) {
  *slot = {};
  // The times need an explicit "none" value, as the zeroing above would otherwise leave 0 ticks in
  // them.
  slot->section_ticks = slot->pair_ticks = LINE_TIME_NONE;
  slot->best_section_ticks = slot->best_pair_ticks = LINE_TIME_NONE;
}

}  // namespace

// Out-of-range entries are pulled to the nearest gate and the offset mark survives. With 10 gates,
// -3 becomes 0, 12 becomes 9, and AI_SWITCH_OFFSET + 12 becomes AI_SWITCH_OFFSET + 9.
int32_t gate_entry_normalise(int32_t entry, int32_t gate_count) {
  int32_t last = gate_count - 1;
  if (entry < 0) return 0;
  if (entry >= AI_SWITCH_OFFSET) {
    int32_t gate = entry % AI_SWITCH_OFFSET;
    return AI_SWITCH_OFFSET + (gate < last ? gate : last);
  }
  return entry < last ? entry : last;
}

int32_t gate_sequence_entry(int32_t step) {
  QUAV_CHECK(step >= 0);  // a negative step is still refused below in builds without checks
  if (!gate_sequence || normal_lap_steps <= 0 || step < 0) return -1;
  if (step < first_lap_steps) return gate_sequence[step];
  // After the first lap the normal lap repeats without end. With 5 first-lap and 4 normal-lap
  // steps, step 11 reads index 5 + 6 % 4 = 7.
  return gate_sequence[first_lap_steps + (step - first_lap_steps) % normal_lap_steps];
}

int32_t gate_sequence_gate(int32_t step) {
  int32_t entry = gate_sequence_entry(step);
  // The -1 for "no gate" lies below the offset and passes through unchanged.
  return entry >= AI_SWITCH_OFFSET ? entry - AI_SWITCH_OFFSET : entry;
}

void timing_gates_free() {
  std::free(timing_gate_table);
  std::free(gate_sequence);
  timing_gate_table = nullptr;
  gate_sequence = nullptr;
  timing_gate_count = first_lap_steps = normal_lap_steps = 0;
  // The number of point lists to free comes from the section counts, so this must run before those
  // are zeroed and before the store itself is freed.
  if (line_store) {
    int32_t slots = (first_lap_sections + normal_lap_sections) * LINE_SLOTS;
    for (int32_t i = 0; i < slots; ++i) std::free(line_store[i].points);
  }
  std::free(line_store);
  std::free(route_plans);
  line_store = nullptr;
  route_plans = nullptr;
  first_lap_sections = normal_lap_sections = 0;
  // The statues of the slots are not removed here; they stay in the statue table, which is freed
  // separately.
  start_slot_count = 0;
}

void timing_gates_load(const char* name) {
  // Clearing before the open means that a file that cannot be opened leaves the track without
  // gates or slots.
  timing_gates_free();
  stream* s = file_open(name, "rb");
  if (!s) return;

  char token[81] = "";
  // in_hand tells that the "checkpoints:" title has been consumed and gate lines come next,
  // whether it opened the file or followed the start slots.
  int in_hand = stream_scanf(s, " %80s ", token) == 1 && begins_with_word(token, "checkpoints:");
  if (!in_hand && std::strcmp(token, "startinggate:") == 0) {
    char line[1024];
    while (track_read_line(s, line, sizeof line)) {
      if (begins_with_word(line, "checkpoints:")) {
        in_hand = 1;
        break;
      }
      if (!read_slot(line)) break;
    }
  }
  if (!in_hand) {
    // A file with start slots alone is accepted: the gates stay empty but the slots get their
    // statues.
    if (close_whole(s)) place_slot_statues();
    return;
  }

  timing_gate gates[MAX_TIMING_GATES];
  int32_t count = 0;
  while (count < MAX_TIMING_GATES) {
    timing_gate& g = gates[count];
    g = {};
    // The gate is counted only after seven finite numbers, so a half-read one is left beyond count
    // and ignored. The title of the lap lists is what normally ends this loop.
    if (stream_scanf(s, "%f [ %f %f %f ] [ %f %f %f ] ", &g.radius, &g.position[0], &g.position[1],
                     &g.position[2], &g.direction[0], &g.direction[1], &g.direction[2]) != 7 ||
        !all_finite({g.radius, g.position[0], g.position[1], g.position[2], g.direction[0], g.direction[1],
                     g.direction[2]}))
      break;
    ++count;
  }

  int32_t lists[2][MAX_LAP_STEPS];
  int32_t steps[2] = {0, 0};
  token[0] = '\0';
  if (stream_scanf(s, " %80s ", token) == 1 && std::strcmp(token, "firstlap:") == 0) {
    steps[0] = read_lap_list(s, lists[0]);
    token[0] = '\0';
    stream_scanf(s, " %80s ", token);
  }
  // The token is either the one after the first-lap list or, without such a list, the first one
  // after the gates.
  if (std::strcmp(token, "normallap:") == 0) steps[1] = read_lap_list(s, lists[1]);
  if (!close_whole(s)) return;  // refused whole: no gates, and no start slots either
  place_slot_statues();

  int32_t switches[2] = {0, 0};
  for (int k = 0; k < 2; ++k)
    for (int32_t i = 0; i < steps[k]; ++i) {
      // Normalising must come before the count, since it decides the final entries. Those below
      // AI_SWITCH_OFFSET set the number of sections in their lap; marked ones add none.
      lists[k][i] = gate_entry_normalise(lists[k][i], count);
      if (lists[k][i] < AI_SWITCH_OFFSET) ++switches[k];
    }
  // Either all the tables are filled or none. A normal lap of at least one step also keeps the
  // division in gate_sequence_entry from being by zero.
  if (count < 1 || steps[0] < 1 || steps[1] < 1 || switches[0] < 1 || switches[1] < 1) return;

  timing_gate_table = static_cast<timing_gate*>(xmalloc(size_t(count) * sizeof(timing_gate)));
  std::memcpy(timing_gate_table, gates, size_t(count) * sizeof(timing_gate));
  timing_gate_count = count;
  // Both laps share one block, the normal lap starting at index first_lap_steps.
  gate_sequence = static_cast<int32_t*>(xmalloc(size_t(steps[0] + steps[1]) * sizeof(int32_t)));
  std::memcpy(gate_sequence, lists[0], size_t(steps[0]) * sizeof(int32_t));
  std::memcpy(gate_sequence + steps[0], lists[1], size_t(steps[1]) * sizeof(int32_t));
  first_lap_steps = steps[0];
  normal_lap_steps = steps[1];

  first_lap_sections = switches[0];
  normal_lap_sections = switches[1];
  int32_t sections = switches[0] + switches[1];
  // Each section has LINE_SLOTS slots, first-lap sections in front. timing_gates_free computes the
  // same total, so the two must change together.
  line_store = static_cast<line_slot*>(xmalloc(size_t(sections) * LINE_SLOTS * sizeof(line_slot)));
  for (int32_t i = 0; i < sections * LINE_SLOTS; ++i) clear_line_slot(&line_store[i]);
  route_plans = static_cast<int32_t*>(xmalloc(size_t(sections) * ROUTE_PLANS * sizeof(int32_t)));
  std::memset(route_plans, 0, size_t(sections) * ROUTE_PLANS * sizeof(int32_t));
  line_serial_counter = 0;
  if (verbose_level)
    quav_log("Found %d timing gates, first lap has %d gates, normal lap has %d\n", timing_gate_count,
             first_lap_steps, normal_lap_steps);
}

int timing_gates_save() {
  stream* s = track_data_open("timing_gates", "wb");
  if (!s) {
    show_message("Can't open 'timing_gates'\n");
    return 0;
  }
  int written = 1;
  if (start_slot_count > 0) {
    written &= stream_printf(s, "startinggate:\n") > 0;
    for (int32_t i = 0; i < start_slot_count; ++i) {
      const start_gate_slot& slot = start_slots[i];
      written &= stream_printf(s, "[%f %f %f] %f", double(slot.x), double(slot.y), double(slot.z),
                               double(slot.heading)) > 0;
      // A default gate is written as four numbers alone, and reading such a line fills the same
      // default names in again. Otherwise all three names are written, with "null" for a missing
      // one.
      if (slot_uses_defaults(slot)) {
        written &= stream_printf(s, "\n") > 0;
      } else {
        const statue& t = array_get<statue>(&statue_table, slot.statue);
        written &= stream_printf(s, " %s %s %s\n", name_or_null(t.model_name), name_or_null(t.texture_name),
                                 name_or_null(t.shape_name)) > 0;
      }
    }
  }
  if (timing_gate_count > 0) {
    written &= stream_printf(s, "checkpoints:\n") > 0;
    for (int32_t i = 0; i < timing_gate_count; ++i) {
      const timing_gate& g = timing_gate_table[i];
      written &= stream_printf(s, "%f [%f %f %f] [%f %f %f]\n", double(g.radius), double(g.position[0]),
                               double(g.position[1]), double(g.position[2]), double(g.direction[0]),
                               double(g.direction[1]), double(g.direction[2])) > 0;
    }
  }
  // The lists are written as stored, so entries marked with the offset keep their mark when read
  // again.
  const char* titles[2] = {"firstlap:\n", "normallap:\n"};
  int32_t starts[2] = {0, first_lap_steps}, counts[2] = {first_lap_steps, normal_lap_steps};
  for (int k = 0; k < 2; ++k) {
    // A lap without steps gets no title either.
    if (counts[k] <= 0) continue;
    written &= stream_printf(s, "%s", titles[k]) > 0;
    for (int32_t i = 0; i < counts[k]; ++i) written &= stream_printf(s, "%d ", gate_sequence[starts[k] + i]) > 0;
    written &= stream_printf(s, "\n") > 0;
  }
  // The close is tested first so that it happens even when a write has failed, and its own failure
  // counts as an error too.
  if (!file_close(s) || !written) {
    show_message("Error writing 'timing_gates'\n");
    return 0;
  }
  return 1;
}
