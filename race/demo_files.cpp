// Demo files: the text header written and read, the recording and the playback opened and closed, the online
// recording from the state history, and the demo doors pointed at this room.
#include "race/demo_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/message_line.h"
#include "base/stream.h"
#include "bike/bike_identity.h"
#include "bike/rider_state_frame.h"
#include "race/demo_read_ahead.h"
#include "race/demo_record_behind.h"
#include "race/race_state.h"
#include "terrain/terrain_files.h"
#include "track/track_files.h"

const char* demo_to_play = nullptr;
char demo_save_as[1024] = "";
int32_t demo_accurate_skip = 0;
uint32_t demo_header_bytes = 0;

namespace {

std::string recorded_name;  // the file demo_recording writes; "" while none

// Copies text into a field of n bytes, cut to fit; null reads as "".
void copy_text(char* to, size_t n, const char* text) {
  std::snprintf(to, n, "%s", text ? text : "");
}

// A name as a header line carries it: "|", CR and LF (which would split the line or its fields) become "_".
std::string header_text(const char* text) {
  std::string t = text ? text : "";
  for (char& c : t)
    if (c == '|' || c == '\r' || c == '\n') c = '_';
  return t;
}

void clear_riders(demo_playback_record* d) {
  d->rider_count = 0;
  d->track[0] = 0;
  for (demo_rider& r : d->riders) {
    r = {};
    r.slot = -1;
  }
}

// One header line into buffer without its line feed: false when the stream ends first or the line does not end
// with one within DEMO_LINE_BYTES.
bool header_line(stream* s, char (&buffer)[DEMO_LINE_BYTES + 1]) {
  if (!stream_gets(s, buffer, int(sizeof buffer))) return false;
  const size_t n = std::strlen(buffer);
  if (n == 0 || buffer[n - 1] != '\n') return false;
  buffer[n - 1] = 0;
  return true;
}

}  // namespace

int32_t demo_rider_record_size(int32_t version) {
  if (version == 4) return 26;
  if (version == 5) return RIDER_STATE_FRAME_BYTES;
  return 0;
}

int demo_header_read(stream* s, demo_playback_record* out, uint32_t* header_bytes, int32_t laps_default) {
  clear_riders(out);
  const uint32_t first = s->position;
  char line[DEMO_LINE_BYTES + 1];
  int version = 0, riders = 0, ticks = 0, laps = laps_default, start = DEMO_DEFAULT_START_TICK;
  bool ok = header_line(s, line) && std::sscanf(line, "ZV%d %d %d %d %d", &version, &riders, &ticks, &laps, &start) >= 3 &&
            demo_rider_record_size(version) > 0 && riders >= 0 && riders <= DEMO_MAX_RIDERS;
  ok = ok && header_line(s, line);
  if (ok) copy_text(out->track, sizeof out->track, line);
  for (int32_t i = 0; ok && i < riders; ++i) {
    demo_rider& r = out->riders[i];
    ok = header_line(s, line);
    if (!ok) break;
    char* fields[5] = {};
    char* at = line;
    for (int f = 0; f < 5 && at; ++f) {
      fields[f] = at;
      at = std::strchr(at, '|');
      if (at) *at++ = 0;
    }
    copy_text(r.bike, sizeof r.bike, fields[0]);
    copy_text(r.gear, sizeof r.gear, fields[1]);
    copy_text(r.skin, sizeof r.skin, fields[2]);
    copy_text(r.wheels, sizeof r.wheels, fields[3]);
    copy_text(r.helmet, sizeof r.helmet, fields[4]);
    ok = header_line(s, line);
    if (ok) copy_text(r.number, 4, line);  // at most three characters
  }
  if (!ok) {
    clear_riders(out);
    return 0;
  }
  out->version = version;
  out->record_bytes = demo_rider_record_size(version);
  out->rider_count = riders;
  out->length_ticks = ticks;
  out->laps = laps;
  out->start_tick = start;
  *header_bytes = s->position - first;
  return 1;
}

bool demo_records_slot(int32_t s) {
  if (!rider_slots[s]) return false;
  if (!race_online()) return rider_control[s] != CONTROL_REPLAYED;
  if (net_client.own_start_gate != NO_SLOT) return true;  // racing: everyone
  return rider_control[s] != CONTROL_LOCAL;
}

void demo_header_write(stream* s) {
  int32_t riders = 0;
  for (int32_t i = 0; i < MAX_RIDERS; ++i) riders += demo_records_slot(i);
  stream_printf(s, "ZV05 %d %d %d %d\n", riders, race_length_ticks, race_laps, race_start_tick);
  stream_printf(s, "%s\n", header_text(current_track_dir).c_str());
  const bool online = race_online();
  for (int32_t i = 0; i < MAX_RIDERS; ++i) {
    if (!demo_records_slot(i)) continue;
    const bike_record* b = rider_slots[i];
    const rider_description& net = net_client.riders[i];
    const char* gear = online ? net.gear : bike_gear_texture_name(b);
    const char* skin = online ? net.skin : bike_skin_texture_name(b);
    const char* wheels = online ? net.wheels : bike_wheels_texture_name(b);
    const char* helmet = online ? net.helmet : bike_helmet_texture_name(b);
    stream_printf(s, "%s|%s|%s|%s|%s\n", header_text(bike_name(b)).c_str(), header_text(gear).c_str(),
                  header_text(skin).c_str(), header_text(wheels).c_str(), header_text(helmet).c_str());
    stream_printf(s, "%s\n", header_text(bike_rider_number(b)).c_str());
  }
}

int demo_play_open_file() {
  clear_riders(&demo_playback);
  if (demo_playback.file) demo_play_close_file();
  demo_ahead_stop();  // another demo: nothing read ahead of the last one is kept
  char* track_file = nullptr;
  const char* name = demo_to_play;
  if (!name && time_trial_mode) name = track_file = track_data_name("fastlap.zvdemo");
  if (!name) name = DEMO_DEFAULT_FILE;
  stream* s = file_open(name, "rb");
  if (s && !demo_header_read(s, &demo_playback, &demo_header_bytes, race_laps)) {
    file_close(s);
    s = nullptr;
  }
  if (s) {
    demo_playback.file = s;
    demo_ahead_open(s, name);  // the frames read ahead through a stream of their own
  }
  std::free(track_file);
  return s ? 1 : 0;
}

void demo_play_close_file() {
  demo_ahead_stop();
  if (demo_playback.file) file_close(demo_playback.file);
  demo_playback.file = nullptr;
  demo_playback.rider_count = 0;
}

void demo_record_open_file() {
  if (demo_recording) demo_record_close_file();
  if (time_trial_mode) {
    char* name = track_data_name("lastlap.zvdemo");
    recorded_name = name ? name : "";
    std::free(name);
  } else {
    recorded_name = DEMO_DEFAULT_FILE;
  }
  demo_recording = recorded_name.empty() ? nullptr : file_open_recording(recorded_name.c_str());
  if (!demo_recording) {
    recorded_name.clear();
    return;
  }
  demo_header_write(demo_recording);
  stream_flush(demo_recording);
  // The frames go to the file through a thread of the stream's own, which writes each tick's within half a tick: the
  // race's tick makes no system call for them. Without the thread every tick's frames are flushed as written.
  stream_write_behind(demo_recording);
  // Offline, the ticks' frames are taken at the tick and made and written by the recording's worker.
  if (!race_online()) demo_behind_open(demo_recording);
}

void demo_record_close_file() {
  if (!demo_recording) return;
  demo_behind_close();  // every queued tick written first
  file_close(demo_recording);
  demo_recording = nullptr;
  if (demo_save_as[0]) {
    const std::string to = std::string("@demos/") + demo_save_as;
    if (!file_rename(recorded_name.c_str(), to.c_str())) show_message("Could not rename the demo");
    demo_save_as[0] = 0;
  }
  recorded_name.clear();
}

void demo_write_delayed_frames_now() {
  if (!demo_recording) return;
  const int32_t t = sim_tick - DEMO_ONLINE_DELAY_TICKS;
  if (t < 0) return;
  uint8_t frames[MAX_RIDERS][RIDER_STATE_FRAME_BYTES];  // the tick's frames, written at once
  int32_t n = 0;
  for (int32_t s = 0; s < MAX_RIDERS; ++s) {
    if (!demo_records_slot(s)) continue;
    uint8_t* frame = frames[n++];
    if (!bike_frame_at(s, t, frame)) std::memset(frame, 0, RIDER_STATE_FRAME_BYTES);
    if (s != net_client.own_slot && sim_tick - newest_state_tick[s] >= SILENT_TICKS) {
      std::memset(frame, 0, 9);
      frame[37] = frame[38] = 0;
    }
  }
  stream_write(demo_recording, frames, uint32_t(n) * RIDER_STATE_FRAME_BYTES);
  stream_flush(demo_recording);
}

void demo_doors_install() {
  demo_play_open = demo_play_open_file;
  demo_play_close = demo_play_close_file;
  demo_record_open = demo_record_open_file;
  demo_record_close = demo_record_close_file;
  demo_write_delayed_frames = demo_write_delayed_frames_now;
}
