// The game shell's globals that the lower floors read: the open window and audio output, the game clock, the frame
// being drawn, the local rider, the command line's practice switch and the multiplayer client.
#pragma once
#include <cstdint>

struct quav_window;
struct quav_audio_device;

extern quav_window* main_window;         // the program's window with its GL context; null until the entry point opens it
extern quav_audio_device* audio_device;  // the open audio output; null when there is none
extern double game_clock;                // game time in seconds, advanced by the frame loop
extern int32_t frame_width;              // pixels of the frame being drawn, set every frame
extern int32_t frame_height;

// A rider as the settings or the server describe it: texture names null (or "") for the bike's default.
struct rider_description {
  const char* bike;    // stock bike name; null = the stock table's first bike
  const char* gear;    // riding gear
  const char* helmet;
  const char* skin;    // bike graphics
  const char* wheels;  // wheel graphics
  char number[8];      // race number text, at most 3 characters are carried by demos and the server
  const char* name;    // the rider's own name as the server gave it (interned, cleaned, at most 63 characters);
                       // null while unknown, and in the offline local rider
};
// The local rider of an offline race: the chosen bike, the current entry of each texture list (null when the
// choice lies outside its list) and the number setting's text.
extern rider_description local_rider;

// The multiplayer client as lower floors see it. The client fills it; race start and the race step read it.
struct net_client_record {
  int32_t socket;             // the socket word, -1 offline
  int32_t own_slot;           // this client's rider slot while online
  int32_t own_start_gate;     // the start-gate place the server gave the local rider; NO_SLOT (160) while it only
                              // watches
  int32_t start_tick;         // the server tick at which the gate drops in the race it started
  const char* track;          // the track folder the server races on (checked against the track list), or null
  int32_t slot_kinds[160];    // the server's slot kinds; race start with this array is an online race
  rider_description riders[160];  // per slot, the riders the server described
  const char* server_name;    // the server to connect to ("host" or "host:port"); null while no connection is
                              // wanted. Set while the socket is -1, the client's next tick connects.
};
extern net_client_record net_client;
extern int32_t newest_state_tick[];  // per rider slot 0..159: the tick of its newest state from the server
extern int32_t practice_mode;        // 1 for "--practice": every robot gets the "tester" personality
