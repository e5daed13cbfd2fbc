// Race start and the time trial's reset: the lineup, the riders freed and created, the track loaded, the riders
// placed on the start gates, the race clock and length, the demos.
#include "race/race_start.h"

#include <ode/ode.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "autopilot/autopilot_services.h"
#include "autopilot/robot_roster.h"
#include "base/intern.h"
#include "base/message_line.h"
#include "base/mt_random.h"
#include "base/stream.h"
#include "base/working_set.h"
#include "bike/bike_bodies.h"
#include "bike/bike_identity.h"
#include "bike/bike_record.h"
#include "bike/bike_setup.h"
#include "bike/rider_contacts.h"
#include "bike/rider_state_frame.h"
#include "graphics/model_cache.h"
#include "graphics/texture_cache.h"
#include "graphics/texture_upload.h"
#include "physics/physics_world.h"
#include "platform/quav_gl_window.h"
#include "platform/quav_log.h"
#include "race/race_state.h"
#include "race/race_step.h"
#include "race/race_timing.h"
#include "scene/scene_services.h"
#include "shell/shell_services.h"
#include "terrain/terrain.h"
#include "terrain/terrain_files.h"
#include "track/timing_gates.h"
#include "track/track_list.h"
#include "track/track_load.h"

// Takes down the race that ends and builds the next in a fixed order: demos closed, slots emptied,
// clock and length set, track loaded if needed, slot kinds settled, bikes created and placed, then
// recording, results and view. The track has to come before the riders, whose places are worked
// out from its start gates and heights. lineup is shared: shuffle_lineup reorders it at each
// start, and robot_row may swap its rows while handing out robots. race_reset_to_start keeps just
// slot 0 and puts its rider near the end of the first lap; race_start calls it for a time trial.
int32_t lineup[LINEUP_ROWS] = {};

namespace {

// The log line that makes every later line reach the file at once, and the one that ends that.
void log_flush_mode(bool on) { quav_log(on ? "\x13" "FLUSH" : "\x13" "NOFLUSH"); }

// A progress frame with a message, when the window gives one.
void progress(const char* message) {
  if (!main_window) return;
  quav_frame_surface* surface = quav_frame_begin(main_window);
  if (!surface) return;
  scene_set_projection(float(surface->width), float(surface->height), field_of_view);
  loading_screen_draw(message);
  quav_frame_end(main_window);
}

// The seed is the clock of the race that ends, so this has to run before race_start sets sim_tick
// back to 0. As j is always below i, the swaps form one cycle and no row keeps its own index.
void shuffle_lineup() {
  for (int32_t i = 0; i < LINEUP_ROWS; ++i) lineup[i] = i;
  mt_seed(uint32_t(sim_tick));
  for (int32_t i = LINEUP_ROWS - 1; i >= 1; --i) {
    const int32_t j = int32_t((mt_random() >> 16) % uint32_t(i));  // never i itself
    const int32_t t = lineup[i];
    lineup[i] = lineup[j];
    lineup[j] = t;
  }
}

// May be called again with nothing open. The zero rider_count also matters: race_start then finds
// no demo rider for a SLOT_FROM_DEMO slot and leaves it empty.
void close_played_demo() {
  if (demo_playback.file) demo_play_close();
  demo_playback.file = nullptr;
  demo_playback.rider_count = 0;
}

void free_slot(int32_t s) {
  engine_sound_free(s);
  if (rider_slots[s]) bike_free(rider_slots[s]);
  rider_slots[s] = nullptr;
}

// A track name from a demo or the server is used only when it is a folder of the track list.
bool listed_track(const char* name) {
  if (!name || !*name) return false;
  for (int32_t i = 0; i < track_list.count; ++i)
    if (track_list.folders[i] && std::strcmp(track_list.folders[i], name) == 0) return true;
  return false;
}

const char* empty_as_null(const char* text) { return text && *text ? text : nullptr; }

// The texts are borrowed from the rider, roster row or demo they came from, which must outlive
// this. Only the number is held here, because robot_row may build it in a local buffer.
struct description {
  const char* bike;
  const char* gear;
  const char* helmet;
  const char* skin;
  const char* wheels;
  char number[8];
};

void set_number(description* d, const char* number) {
  std::snprintf(d->number, sizeof d->number, "%.3s", number ? number : "");
}

description from_rider(const rider_description& r) {
  description d = {r.bike, empty_as_null(r.gear), empty_as_null(r.helmet), empty_as_null(r.skin),
                   empty_as_null(r.wheels), {}};
  set_number(&d, r.number);
  return d;
}

// Kinds 125 and 250 look for the digits anywhere in the bike's name, while a numbered kind needs
// the row's whole number to be equal: 7 does not match "07".
bool row_matches(const robot_roster_row& row, int32_t kind) {
  if (kind == SLOT_ROBOT_125) return row.bike && std::strstr(row.bike, "125");
  if (kind == SLOT_ROBOT_250) return row.bike && std::strstr(row.bike, "250");
  char text[16];
  std::snprintf(text, sizeof text, "%d", kind - SLOT_ROBOT_NUMBER);
  return row.number && std::strcmp(row.number, text) == 0;
}

// The roster row of the k-th robot; kinds 3, 4 and 1000 + N first swap a matching row from later in the lineup.
const robot_roster_row& robot_row(int32_t k, int32_t kind, description* d) {
  // The search covers just the rows after at, so in the first pass through the lineup a row
  // already given to an earlier robot is not taken away. Without a match the row at this place is
  // used as it is.
  const int32_t at = k % LINEUP_ROWS;
  if (kind != SLOT_ROBOT)
    for (int32_t i = LINEUP_ROWS - 1; i > at; --i)
      if (row_matches(robot_roster[lineup[i]], kind)) {
        const int32_t t = lineup[i];
        lineup[i] = lineup[at];
        lineup[at] = t;
        break;
      }
  // This refers to the roster itself, not to lineup, so later swaps do not change which row the
  // caller holds.
  const robot_roster_row& row = robot_roster[lineup[at]];
  *d = {row.bike, row.gear, row.helmet, row.skin, row.wheels, {}};
  set_number(d, row.number);
  // The asked number replaces the row's own even when no row matched: kind 1042 always shows "42".
  // Up to seven digits fit here, where set_number keeps three.
  if (kind >= SLOT_ROBOT_NUMBER) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", kind - SLOT_ROBOT_NUMBER);
    std::snprintf(d->number, sizeof d->number, "%.7s", text);
  }
  return row;
}

// Start place p: rows of the start gates behind each other, or without gates 5 ft apart across the middle.
void start_place(int32_t p, float* x, float* z, float* heading) {
  const terrain_record* t = current_terrain;
  if (start_slot_count > 0) {
    // With 40 gates, place 45 is gate 5 in row 1, set (1 + 0.0625) * 10 = 10.625 ft back from the
    // gate; row 0 stands 0.625 ft back. A gate with a value that is not finite falls through to
    // the line across the middle.
    const start_gate_slot& g = start_slots[p % start_slot_count];
    const float row = float(p / start_slot_count);
    if (std::isfinite(g.x) && std::isfinite(g.z) && std::isfinite(g.heading)) {
      *heading = g.heading;
      *x = g.x + std::sin(g.heading) * (row + 0.0625f) * 10.0f;
      *z = g.z + std::cos(g.heading) * (row + 0.0625f) * 10.0f;
      return;
    }
  }
  const float size = t ? t->terrain_size : 0.0f;
  *x = 5.0f * float(p) + size / 2;
  *z = size / 2;
  *heading = 0;
}


}  // namespace

float race_grid_height(float x, float z) {
  const terrain_record* t = current_terrain;
  if (!t || !t->heights || t->grid_side <= 0 || !(t->cell_size > 0)) return 0;
  const int32_t n = t->grid_side;
  // Takes the nearest grid sample without blending: 7.6 ft at a cell size of 2 is 3.8, so sample
  // 4. The negated test sends NaN to 0 along with negatives, and the upper bound is checked as a
  // float, before a huge value could overflow the conversion.
  auto index = [n](float v) {
    const float r = std::nearbyint(v);
    if (!(r >= 0)) return 0;
    return r > float(n - 1) ? n - 1 : int32_t(r);
  };
  return t->heights[size_t(index(z / t->cell_size)) * size_t(n) + size_t(index(x / t->cell_size))];
}

void race_place_rider(bike_record* bike, float x, float y, float z, float heading) {
  // At most 4096 lifts (1024 ft): a rider is never lifted for ever over ground it cannot clear.
  for (int32_t i = 0; i < 4096; ++i) {
    // Every try starts over from the reset pose, so turns and shifts do not add up; only y grows
    // from one try to the next.
    bike_reset(bike);
    bike_rotate(bike, 0, 1, 0, heading);
    bike_translate(bike, x, y, z);
    y += 0.25f;
    if (!bike_terrain_contacts(bike)) break;
  }
  // Contacts found while testing the height must not act on the bike in the next physics step.
  dJointGroupEmpty(contact_group);
}

void race_start(const int32_t* slot_kinds, int32_t play_demo, int32_t record_demo, int32_t race_length_ticks_arg,
                int32_t laps, int32_t lines_kind_arg) {
  // An online race is known by the pointer itself: the caller has to pass net_client.slot_kinds,
  // as a copy of it would start an offline race. A null pointer means a time trial.
  const bool online = slot_kinds && slot_kinds == net_client.slot_kinds;
  log_flush_mode(true);
  // Scores the race that ends, so it comes before the riders are freed and the results emptied.
  series_finish_event();
  progress("Resetting...");
  shuffle_lineup();
  progress("Remembering lines...");
  // The lines belong to the old track and the old lines_kind, so they are saved before either one
  // changes further down.
  if (current_track_name) {
    line_store_save_and_empty(lines_kind);
    close_played_demo();
  }
  demo_record_close();
  demo_recording = nullptr;
  close_played_demo();

  progress("Cleaning up...");
  quav_log("Deallocating bikes\n");
  for (int32_t s = 0; s < MAX_RIDERS; ++s) free_slot(s);
  race_result_count = 0;
  quav_log("Finished deallocating bikes\n");

  sim_tick = 0;
  race_length_ticks = race_length_ticks_arg;
  race_laps = laps;
  warmup_ticks = WARMUP_TICKS;
  // u is at least 0 and below 1, so the gate drops 13 to 15 s in, at tick 1664 to 1920; u = 0.5
  // gives 1792. The server's tick, or that of an accepted demo, replaces this.
  const double u = double(mt_random() & 0x7fffffffu) * (1.0 / 2147483648.0);
  race_start_tick = int32_t(std::lround((13.0 + 2.0 * u) * TICKS_PER_SECOND));
  if (online) race_start_tick = net_client.start_tick;
  time_trial_mode = slot_kinds ? 0 : 1;
  rider_touched_down = race_rider_touched_down;

  // The track: the demo's, the server's, else the menus' choice.
  const char* track = nullptr;
  if (play_demo && demo_play_open()) {
    if (listed_track(demo_playback.track)) {
      track = demo_playback.track;
      race_start_tick = demo_playback.start_tick;
      race_length_ticks = demo_playback.length_ticks;
      race_laps = demo_playback.laps;
    } else {
      // Only the demo is given up: the start goes on with the server's track or the menus' choice,
      // and without demo riders.
      show_message("Demo refused: its track is not installed");
      close_played_demo();
    }
  }
  if (!track && online) {
    if (!listed_track(net_client.track)) {
      show_message("Race refused: the server's track is not installed");
      // Each early return has to end the flush mode switched on at the top. Here the slots are
      // already empty and the earlier track, if any, is still loaded.
      log_flush_mode(false);
      return;
    }
    track = net_client.track;
  }
  if (!track && track_list.count > 0 && track_list.selected >= 0 && track_list.selected < track_list.count)
    track = track_list.folders[track_list.selected];

  // Having no track at all counts as a change. An online race also reloads the same track if its
  // heights were changed, so that it starts on the ground as loaded.
  const bool changed = !current_track_dir || !track || std::strcmp(current_track_dir, track) != 0;
  if (!current_track_name || changed || (online && current_terrain && current_terrain->heights_changed) ||
      forced_reload) {
    forced_reload = 0;
    if (current_track_name) track_unload();
    // Both generations go up before anything is loaded, and the stale releases wait until the
    // bikes exist, so what the new race loads is known by then.
    ++texture_generation;
    ++model_generation;
    texture_memory_bytes = 0;
    // track may point into demo_playback or net_client, whose text can be overwritten later, so
    // the name is interned.
    current_track_dir = track ? intern_string(track) : nullptr;
    if (!track_load()) {
      close_played_demo();
      log_flush_mode(false);
      return;
    }
  }
  if (online && current_terrain) current_terrain->frozen = 1;

  int32_t kinds[MAX_RIDERS];
  if (!slot_kinds) {
    time_trial_best_lap = time_trial_last_lap = 0;
    kinds[0] = SLOT_LOCAL;
    // The other slots are open to demo riders only; race_reset_to_start empties them again below.
    for (int32_t s = 1; s < MAX_RIDERS; ++s) kinds[s] = SLOT_FROM_DEMO;
    sim_tick = TIME_TRIAL_START_TICK;
  } else {
    std::memcpy(kinds, slot_kinds, sizeof kinds);
  }

  int32_t first = 0;
  while (first < MAX_RIDERS && kinds[first] == SLOT_FROM_DEMO) ++first;
  // The view goes to the first slot not left to the demo. When every slot is left to it but it has
  // no riders, slot 0 becomes a robot so that the race has somebody in it.
  if (demo_playback.rider_count > 0) {
    viewed_slot = first == MAX_RIDERS ? 0 : first;
  } else if (first == MAX_RIDERS) {
    kinds[0] = SLOT_ROBOT;
  } else {
    viewed_slot = first;
  }
  // Only the first local slot stays local, and it takes the view. Any further one gets a demo
  // rider or stays empty.
  bool local_seen = false;
  for (int32_t s = 0; s < MAX_RIDERS; ++s) {
    if (kinds[s] != SLOT_LOCAL) continue;
    if (local_seen) {
      kinds[s] = SLOT_FROM_DEMO;
    } else {
      viewed_slot = s;
      local_seen = true;
    }
  }

  lines_kind = lines_kind_arg;
  line_store_read(lines_kind);
  progress("Analyzing lines...");
  line_store_prune_first_lap();
  build_route_plans();
  progress("Loading bikes...");

  // Each counter numbers its own kind: robots picks the lineup row, remotes the start place
  // online, next_demo_rider the rider in the demo.
  int32_t robots = 0, remotes = 0, next_demo_rider = 0;
  for (int32_t s = 0; s < MAX_RIDERS; ++s) {
    const int32_t kind = kinds[s];
    int32_t p = s;
    if (online) {
      const int32_t gates = start_slot_count;
      if (kind == SLOT_LOCAL) {
        p = net_client.own_start_gate == NO_SLOT ? 0 : net_client.own_start_gate;
      } else {
        // Remote riders line up in the rows behind the gates and leave out the local rider's
        // place. With 40 gates and own place 41, they get 40, 42, 43 and so on.
        p = gates + remotes;
        if (net_client.own_start_gate >= gates && p >= net_client.own_start_gate) ++p;
      }
    }
    float x, z, heading;
    start_place(p, &x, &z, &heading);
    const float y = race_grid_height(x, z);

    description d = {};
    const robot_roster_row* row = nullptr;
    demo_rider* from_demo = nullptr;
    if (kind == SLOT_LOCAL) {
      rider_control[s] = CONTROL_LOCAL;
      d = from_rider(online ? net_client.riders[s] : local_rider);
    } else if (kind == SLOT_ROBOT || kind == SLOT_ROBOT_125 || kind == SLOT_ROBOT_250 || kind >= SLOT_ROBOT_NUMBER) {
      rider_control[s] = CONTROL_ROBOT;
      row = &robot_row(robots, kind, &d);
    } else if (kind == SLOT_REMOTE) {
      rider_control[s] = CONTROL_REPLAYED;
      d = from_rider(net_client.riders[s]);
      ++remotes;
    } else {
      rider_control[s] = CONTROL_REPLAYED;
      // Unknown kinds and slots beyond the demo's last rider end here, empty but marked as
      // replayed.
      if (kind != SLOT_FROM_DEMO || next_demo_rider >= demo_playback.rider_count) continue;
      from_demo = &demo_playback.riders[next_demo_rider++];
      from_demo->slot = s;
      d = {from_demo->bike, empty_as_null(from_demo->gear), empty_as_null(from_demo->helmet),
           empty_as_null(from_demo->skin), empty_as_null(from_demo->wheels), {}};
      set_number(&d, from_demo->number);
    }
    const char* bike_name = bike_name_alias(d.bike ? d.bike : "");
    bike_record* bike = bike_create(bike_name, s, d.number, d.gear, d.helmet, d.skin, d.wheels);
    if (!bike) {
      rider_control[s] = CONTROL_REPLAYED;
      if (from_demo) from_demo->slot = -1;  // its records are read and dropped
      continue;
    }
    rider_slots[s] = bike;
    engine_sound_init(s, bike, d.skin);
    race_place_rider(bike, x, y, z, heading);
    if (rider_control[s] == CONTROL_LOCAL) {
      // Read after placing, since race_place_rider may have lifted the bike.
      const dReal* at = dBodyGetPosition(bike_frame_body(bike));
      for (int k = 0; k < 3; ++k) false_start_origin[k] = float(at[k]);
      false_start_hold = 0;
    }
    // A replayed rider is posed from its records, so physics must not move its bodies.
    if (rider_control[s] == CONTROL_REPLAYED)
      bike_disable(bike);
    else
      bike_enable(bike);
    if (rider_control[s] == CONTROL_ROBOT) {
      set_autopilot_personality(bike, practice_mode ? "tester" : row->personality);
      ++robots;
    }
  }

  if (record_demo) demo_record_open();
  particles_clear();
  if (line_store) {
    const int32_t slots = (first_lap_sections + normal_lap_sections) * LINE_SLOTS;
    // The clock has gone back, so a tick kept from an earlier race could lie ahead of it; this
    // value lies far behind any tick of the new one.
    for (int32_t i = 0; i < slots; ++i) line_store[i].picked_tick = -1000000;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%d MB texture memory used\n", int(texture_memory_bytes >> 20));
  show_message(text);
  textures_release_stale();
  models_release_stale();

  if (race_length_ticks == 0) {
    // Half distance rounds up: 5 laps give lap 3, 4 laps give lap 2. A race over time has no known
    // last lap yet, so both stay unset.
    half_distance_lap = (race_laps + 1) / 2;
    final_lap = race_laps;
  } else {
    half_distance_lap = final_lap = NOT_SET_LAP;
  }
  for (float& drop : start_gate_drop) drop = 1;
  // The reset closes the demo being played and the one being recorded, so both demo steps below
  // are passed over in a time trial.
  if (time_trial_mode) race_reset_to_start();

  if (demo_recording) {
    if (online) {
      demo_write_delayed_frames();
    } else {
      uint8_t frame[RIDER_STATE_FRAME_BYTES];
      // The opening frames go straight to the stream in slot order, before the first tick can hand
      // that stream to the recording's worker.
      for (int32_t s = 0; s < MAX_RIDERS; ++s) {
        if (!rider_slots[s] || rider_control[s] == CONTROL_REPLAYED) continue;
        rider_state_encode(rider_slots[s], frame);
        stream_write(demo_recording, frame, sizeof frame);
      }
      stream_flush(demo_recording);
    }
  }
  // Poses the replayed riders from the first records before the order and the camera are worked
  // out.
  if (demo_playback.file) race_play_demo_frame();

  results_final = 0;
  race_update_results();
  if (viewed_slot < 0 || viewed_slot >= MAX_RIDERS) viewed_slot = 0;
  // Needs the race order just made: an empty viewed slot gives way to the leader. With no riders
  // at all the camera stays where it was.
  if (!rider_slots[viewed_slot] && race_result_count > 0) viewed_slot = race_results[0].slot;
  dJointGroupEmpty(contact_group);
  if (bike_record* viewed = rider_slots[viewed_slot]) {
    if (rider_control[viewed_slot] == CONTROL_LOCAL) bike_apply_setup(viewed);
    const dReal* at = dBodyGetPosition(bike_frame_body(viewed));
    free_camera_position[0] = float(at[0]);
    free_camera_position[1] = float(at[1]) + 5.0f;
    free_camera_position[2] = float(at[2]);
  }
  working_set_setup();
  log_flush_mode(false);
}

void race_reset_to_start() {
  close_played_demo();
  demo_record_close();
  demo_recording = nullptr;
  for (int32_t s = 1; s < MAX_RIDERS; ++s) {
    free_slot(s);
    rider_control[s] = CONTROL_REPLAYED;
  }
  bike_record* bike = rider_slots[0];
  // Without a rider or gates the demos are closed and the other slots emptied all the same, but
  // slot 0 is not moved.
  if (!bike || !race_has_gates()) return;
  // The step before the last of the first lap: first_lap_steps 6 gives s = 4, so the rider soon
  // completes that lap and starts a full one. Counts of 0 and 1 are held at step 0.
  int32_t s = first_lap_steps - 2;
  if (s < 0) s = 0;
  const int32_t gate = step_gate(s);
  if (gate < 0 || gate >= timing_gate_count) return;
  const timing_gate& g = timing_gate_table[gate];
  // Heading 0 faces along -z, hence both signs. The sine and cosine of a heading therefore point
  // backwards, which is why start_place adds them to set rows behind the gates.
  const float heading = std::atan2(-g.direction[0], -g.direction[2]);
  race_place_rider(bike, g.position[0], race_grid_height(g.position[0], g.position[2]), g.position[2], heading);
  dJointGroupEmpty(contact_group);
  // Steps from s on are cut, so they count anew when the rider passes them again.
  rider_truncate_gates(bike, s);
  time_trial_last_lap = 0;
  race_update_results();
}
