// A small race server for the multiplayer tests, the client's peer on a loopback port: it accepts clients, sends
// the track, the other riders and the start, relays rider states and answers disconnects, as the protocol's
// tables have the server do. A hostility record turns it against the client (silence, repeats, reversed order,
// cut or padded datagrams, a start gate of its choosing). Test code only; a plain record and free functions.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "net/udp_socket.h"

// One client as the server knows it.
struct test_server_client {
  udp_address address;
  uint32_t id;
  int32_t slot;             // 0..159
  std::string rider_info;   // from its client info
  uint32_t proof;           // the password proof it sent
  bool racing;              // sent ready or a state
  bool has_state;
  uint32_t state_tick;      // the client's tick of its newest state
  uint8_t frame[39];        // its newest state frame
  int32_t start_gate;       // what SPKT_START gives it; 160 watches
  int32_t next_info_slot;   // the server's rider list walks from here, by slot
};

// A rider the server relays without a client behind it (the test writes its states).
struct test_server_rider {
  int32_t slot;
  std::string rider_info;
  uint32_t tick;
  uint8_t frame[39];
};

struct test_server_hostility {
  bool silent = false;          // answers nothing
  bool duplicate = false;       // every datagram twice
  bool reverse = false;         // each poll's answers sent in reverse order
  int32_t cut_to = -1;          // every datagram cut to this many bytes (-1 whole)
  int32_t pad_to = -1;          // every datagram padded with 0xAA bytes up to this length (-1 none)
  int32_t start_gate = -1;      // the start gate of every SPKT_START (-1: the server's own choice)
  int64_t state_count = -1;     // the count field of every SPKT_STATES (-1: the true count)
};

struct test_server {
  int32_t socket = -1;
  int32_t port = 0;                  // the loopback port it listens on
  uint32_t protocol_version = 6;     // what its accept carries
  uint32_t race_id = 1;
  uint32_t time_limit = 0;           // ticks
  uint32_t laps = 3;
  uint32_t start_tick = 1800;
  uint32_t start_delay = 0;          // when set, the gate drops this many ticks after the track first goes out
  uint8_t track_hash[20] = {};
  std::string track = "rabbithill";
  uint32_t tick = 1;                 // the server's clock
  int32_t wait_for = 1;              // clients whose info must arrive before the track goes out
  int32_t max_clients = 8;
  const char* password = nullptr;    // checked against the proof when set
  bool spectators = false;           // every start gate 160
  int32_t restart_requests = 0;
  std::vector<test_server_client> clients;
  std::vector<test_server_rider> riders;
  std::vector<std::vector<uint8_t>> received;  // every datagram from a client, in order
  test_server_hostility hostility;
  std::vector<std::vector<uint8_t>> outbox;    // this poll's answers (to the one client in to_client)
  std::vector<udp_address> outbox_to;
};

// Opens the server on a free loopback port; false when no socket could be had.
bool test_server_open(test_server* s);
void test_server_close(test_server* s);
// Takes every waiting datagram and answers it.
void test_server_poll(test_server* s);
// Advances the server's clock by ticks and sends every racing client the clock and the other riders' states.
void test_server_step(test_server* s, int32_t ticks);
// Sends raw bytes to client i, or to every client with i = -1 (hostility applies).
void test_server_send(test_server* s, int32_t i, const std::vector<uint8_t>& datagram);
// Starts a new race: a new race id and SPKT_RESTART to every client.
void test_server_restart(test_server* s);
// The server's datagrams built from its tables.
std::vector<uint8_t> test_datagram(uint8_t type, std::initializer_list<uint32_t> words, const std::string& tail = "");
// The client of slot, or null.
test_server_client* test_server_client_of(test_server* s, int32_t slot);
// The client's server name of this server ("127.0.0.1:port").
std::string test_server_name(const test_server& s);
