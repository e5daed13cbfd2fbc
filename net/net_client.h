// The multiplayer client: its constants, states and packet types, the client's own record beside the shell's
// net_client (socket, own slot, start gate, slot kinds, rider descriptions), the tick, the receive dispatch, the
// disconnect and the reset.
#pragma once
#include <cstdint>

#include "net/udp_socket.h"

constexpr int32_t NET_DEFAULT_PORT = 19800;      // used when the server name carries no port
constexpr uint32_t NET_PROTOCOL_VERSION = 6;     // the version the server's accept must carry
constexpr uint32_t NET_CLIENT_VERSION = 16;      // the version the client announces
constexpr int32_t NET_LAG_QUEUE_SIZE = 1024;     // datagrams held back by the simulated lag
constexpr int32_t NET_RECEIVE_BYTES = 1023;      // the longest datagram the client takes; longer ones are refused
constexpr int32_t NET_RIDER_INFO_MAX = 981;      // characters of a rider_info text in CPKT_CLIENT_INFO
constexpr int32_t NET_STATE_RECORD_BYTES = 47;   // one rider record of SPKT_STATES
constexpr int32_t NET_NO_SLOT = 160;             // no slot / no start gate
constexpr double NET_LEAVE_SECONDS = 5.0;        // DISCONNECTING gives up on a silent server after this long
constexpr int32_t NET_TICK_MAX = 1 << 30;        // server ticks above this (97 days) are refused: the race clock
                                                 // counts on from them        // DISCONNECTING gives up on a silent server after this long

enum net_client_state : uint8_t {
  NET_CONTACTING = 0,
  NET_SEND_INFO = 3,
  NET_TRACK_ACK = 5,
  NET_BIKE_ACK = 7,
  NET_READY = 9,
  NET_RACING = 11,
  NET_RESTART_ACK = 14,
  NET_DISCONNECTING = 15
};

// The type byte of a datagram; the numbers mean different packets in the two directions.
enum net_packet_type : uint8_t {
  CPKT_HELLO = 0,
  CPKT_CLIENT_INFO = 3,
  CPKT_TRACK_ACK = 5,
  CPKT_BIKE_ACK = 7,
  CPKT_READY = 9,
  CPKT_STATE = 11,
  CPKT_RESTART_REQUEST = 13,
  CPKT_RESTART_ACK = 14,
  CPKT_DISCONNECT = 15,
  CPKT_RELIABLE = 17,
  CPKT_ACK = 18,
  SPKT_FULL = 1,
  SPKT_ACCEPT = 2,
  SPKT_TRACK = 4,
  SPKT_RIDER_INFO = 6,
  SPKT_START = 8,
  SPKT_CLOCK = 10,
  SPKT_STATES = 11,
  SPKT_RACE_VALUE = 13,
  SPKT_RESTART = 14,
  SPKT_DISCONNECTED = 15,
  SPKT_ERROR = 16,
  SPKT_RELIABLE = 17,
  SPKT_ACK = 18
};

// What the client keeps per rider slot besides the shell's rider descriptions (with the rider's name, which the HUD
// reads) and newest_state_tick.
struct net_rider_entry {
  int32_t ping;  // ticks, from the state records (own slot: from the clock echo)
};

// The client's own state. The socket, own slot, start gate, start tick, track, slot kinds and the rider
// descriptions are the shell's net_client (shell/shell_services.h), which race start and the race step read.
struct net_session_record {
  const char* password;        // "--password", or null
  udp_address server_address;  // the resolved server; datagrams from any other address are ignored
  uint32_t client_id;          // the id the server assigned, 0 before
  uint8_t state;               // net_client_state
  double state_timer;          // game_clock of the last periodic send; 0 makes the next tick send
  uint32_t race_id;            // 0 none
  uint32_t time_limit;         // ticks, 0 = a race by laps only
  uint32_t laps;
  uint8_t track_hash[20];      // the server's digest of its track
  int32_t last_rider_slot;     // the last rider slot received 0..159, NET_NO_SLOT none
  int32_t server_tick;         // running estimate of the server's tick; 0 until the first arrives
  int32_t last_server_tick;    // the newest tick received
  int32_t last_reported_gates; // the own rider's passed gate count last sent
  int32_t arcade_forbidden;    // set by the server command "no_arcade"
  double fake_lag;             // seconds held back, 0 none
  int32_t fake_loss;           // percent dropped, 0 none
  double leave_started;        // game_clock when DISCONNECTING began (a silent server is given up on)
  int32_t contacting_shown;    // 1 once "Contacting server" was shown for this connection
  net_rider_entry riders[160];
};
extern net_session_record net_session;

// Once per simulation tick: connects when a server name is set, receives, sends by state.
void net_client_tick_now();
// Drains and dispatches every waiting datagram.
void net_client_receive();
// Dispatches one received datagram of length bytes (at most NET_RECEIVE_BYTES) from the server.
void net_client_dispatch(const uint8_t* datagram, int32_t length);
// When a socket is open: one CPKT_DISCONNECT and the socket closed; then net_client_reset_now.
void net_client_disconnect_now_now();
// Back to offline without a message; every queued reliable message freed.
void net_client_reset_now();
// The server tick estimate (0 offline).
int32_t net_server_tick_now();

// One datagram to the server: 1 when sent; else "sendto error (%.100s)" is shown when the error has a name, 0.
int net_send_to_server(const uint8_t* data, int32_t length);
// The receive and send of the socket layer the client uses (a test or fuzz harness points them at a fake socket).
extern int32_t (*net_socket_receive)(int32_t socket, void* buffer, int32_t size, udp_address* from);
extern int32_t (*net_socket_send)(int32_t socket, const void* data, int32_t length, const udp_address& address);
// The system runtime's 15-bit random numbers of the simulated loss (0..32767).
extern int32_t (*net_loss_random)();

// The restart request of the Multiplayer menu: sent only while racing; 1 when sent.
int net_request_restart();

// Points the shell's multiplayer doors (shell/shell_doors.h) at the client.
void net_client_install();
