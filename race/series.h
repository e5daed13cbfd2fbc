// Points series: the ".series" files and their "_standings" files, the events raced for points, the meeting
// positions, the championship standings, and the line-up of a series event on the start gates.
#pragma once
#include <cstdint>

struct stream;

constexpr int32_t SERIES_MAX_ENTRANTS = 39;  // robot entrants of a series; with the local rider they fill 40 gates
constexpr int32_t SERIES_TABLE = 40;         // point-table values per event, and entrant rows (robots + local)
constexpr int32_t SERIES_MAX_EVENTS = 1000;  // events of a series
constexpr int32_t SERIES_TEXT_BYTES = 1024;  // a title or track name of a series file, its end byte included
constexpr int32_t SERIES_SMALL_GATES = 15;   // entries of series_gates_small
constexpr int32_t SERIES_LARGE_GATES = 40;   // entries of series_gates_large

struct series_event {
  const char* title;  // interned
  int32_t track;      // index into track_list, 0..count-1
  int32_t minutes;    // the race's time limit in minutes as the file gives it
  int32_t laps;       // laps after the time limit
  int32_t finish_points[SERIES_TABLE];   // points by finishing position, 0 = the winner
  int32_t meeting_points[SERIES_TABLE];  // championship points by meeting position; [0] != 0 closes a meeting
  int32_t results[SERIES_TABLE];         // per entrant index 0..N: finishing position 0..N, N = not placed
  int32_t meeting_order[SERIES_TABLE];   // closing events only, once played: each entrant's meeting position 0..N
};

struct series_record {
  const char* title;           // interned
  const char* standings_path;  // interned: "@" + the series file's index name + "_standings"
  int32_t event_count;         // E, 0..SERIES_MAX_EVENTS
  series_event* events;        // E events (heap), null when E is 0
  int32_t played;              // events recorded, 0..E
  int32_t skill;               // robot lines: 0 Novice, 1 Amateur, 2 Expert
  int32_t entrant_count;       // N robot entrants, 0..SERIES_MAX_ENTRANTS; entrant index N is the local rider
  int32_t entrants[SERIES_TABLE];  // the robots' race numbers, N in use
};

extern series_record* series_list;  // the accepted series in file-index order (heap), null when none
extern int32_t series_count;        // >= 0
extern int32_t selected_series;     // the series the series screens show, 0 after loading
extern int32_t series_in_progress;  // the series whose next event is being raced for points, -1 none
extern int32_t event_in_progress;   // that event's index (the played count when it started), -1 none

// Reads every indexed "*.series" file and its standings (verbose 1 logs each series and event); rejected files
// are skipped without a message. Resets the selection and the event in progress. Returns 1.
int series_load_files();
// Frees series_list (shutdown and tests).
void series_free_all();
// Points the race's series_finish_event door at series_record_event.
void series_doors_install();

// Reads one series file from s (its index name gives the standings path). 1 and *out filled when the file is
// sound, else 0 with nothing kept. The track names are looked up in track_list.
int series_read(stream* s, const char* index_name, series_record* out);
// Reads the played events from the standings file: the played count is the number of complete lines read whose
// values all lie in 1..N+1; then the meeting orders are made.
void series_read_standings(series_record* s);
void series_read_standings_from(series_record* s, stream* f);  // the same from an open stream (null: none)
// Writes the standings through a temporary that replaces the old file; 1 when written.
int series_write_standings(const series_record* s);

// The meeting positions of every played meeting-closing event, from the finishing points; an entrant is placed
// once per meeting, equal totals ordered by the result in the meeting's last event, then by entrant index.
void series_compute_meetings(series_record* s);
// An entrant's championship points over the played meetings.
int64_t series_total(const series_record* s, int32_t entrant);
// The entrant indices 0..N in championship order (total points, greater first; then the position in the last
// played meeting; then the index); order has room for N + 1.
void series_standings_order(const series_record* s, int32_t* order);
// The played meeting-closing event last in the series, -1 when no meeting was played.
int32_t series_last_played_meeting(const series_record* s);

// Records the event in progress from the race's result rows (the final ones once made, else the running order),
// recomputes the meetings and writes the standings; nothing when no event is in progress.
void series_record_event();
// The mean ticks the field took from gate step `from` (-1: the gate drop) to step `to`; 7680 (60 s) when no
// rider has a complete stretch.
int32_t series_average_gap_ticks(int32_t from, int32_t to);

// The start gates of a series event, in the order riders take them.
extern const int32_t series_gates_small[SERIES_SMALL_GATES];
extern const int32_t series_gates_large[SERIES_LARGE_GATES];
// The slot kinds of the series' next event (160 entries): robots as 1000 + race number, the local rider as 1, in
// reverse order of the previous event on the gate table. 0 when every event has been played.
int series_event_lineup(const series_record* s, int32_t slot_kinds[160]);
// The race length of an event in ticks (its minutes, clamped to what a tick count holds).
int32_t series_event_length_ticks(const series_event* ev);
