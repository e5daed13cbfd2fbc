// Demo files: the header writer and reader, opening and closing the recording and the playback, the online
// recording from the state history, and the installer that points the race's demo doors at them.
#pragma once
#include <cstdint>

#include "race/race_services.h"

struct stream;

constexpr int32_t DEMO_MAX_RIDERS = MAX_RIDERS;  // a header's rider count lies in 0..160
constexpr int32_t DEMO_LINE_BYTES = 1024;        // the longest header line read (its line feed included)
constexpr int32_t DEMO_ONLINE_DELAY_TICKS = 127; // online the recording runs this far behind the clock
constexpr int32_t DEMO_DEFAULT_START_TICK = 1792;  // 14 s: a header without its start tick
constexpr const char* DEMO_DEFAULT_FILE = "@demos/default.zvdemo";

extern const char* demo_to_play;  // the demo to play ("@demos/name.zvdemo" or a path); null = the default (or
                                  // "fastlap.zvdemo" of the track in a time trial). The caller owns the text.
extern char demo_save_as[1024];   // "namedemo": the name the recording is given when it closes; "" = none
extern int32_t demo_accurate_skip;  // "--accurate-skip": 1 = skipping forward simulates every tick
extern uint32_t demo_header_bytes;  // bytes of the played demo's text header; its frames follow

// Bytes of one rider's record a tick: 26 for version 4, 39 for version 5, 0 for any other.
int32_t demo_rider_record_size(int32_t version);

// Reads a header from s into out (riders cleared first, each rider's slot -1): 1 on success with *header_bytes
// the header's length; 0 when the first line is not "ZV" with three numbers at least, the version is not 4 or
// 5, the rider count lies outside 0..160, or a line is cut short (out's texts and riders are then cleared).
// Laps absent from the header stay at laps_default.
int demo_header_read(stream* s, demo_playback_record* out, uint32_t* header_bytes, int32_t laps_default);

// 1 when the rider of slot s is written into the demo being recorded (offline control 0 and 2; online while
// racing every rider; online while watching control 1 and 2).
bool demo_records_slot(int32_t s);

// Writes the version-5 header of the riders demo_records_slot picks to s.
void demo_header_write(stream* s);

// The door implementations (demo_doors_install points race_services.h's doors at them).
int demo_play_open_file();
void demo_play_close_file();
void demo_record_open_file();
void demo_record_close_file();
void demo_write_delayed_frames_now();

// Rewind (seconds < 0) or skip (seconds > 0) the demo being played; nothing unless a demo plays, none is being
// recorded and every rider is replayed. The shell points its demo_seek door here.
void demo_seek_seconds(double seconds);

// Points demo_play_open/close, demo_record_open/close and demo_write_delayed_frames at this room.
void demo_doors_install();
