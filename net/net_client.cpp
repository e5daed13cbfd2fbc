// The multiplayer client: connecting, the states and their periodic sends, the receive dispatch of the server's
// datagrams, the simulated lag and loss, the disconnect and the reset.
#include "net/net_client.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/array.h"
#include "base/intern.h"
#include "base/message_line.h"
#include "bike/bike_record.h"
#include "bike/rider_state_frame.h"
#include "net/net_doors.h"
#include "net/net_packets.h"
#include "net/net_race_start.h"
#include "net/rider_info.h"
#include "race/race_services.h"
#include "race/race_state.h"
#include "race/state_history.h"
#include "shell/console_services.h"
#include "shell/menu.h"
#include "shell/settings.h"
#include "shell/shell_doors.h"
#include "shell/shell_services.h"
#include "shell/startup_lists.h"
#include "track/track_hash.h"
#include "track/track_list.h"
#include "track/track_load.h"

// Drives one UDP connection to a race server as a state machine. Each tick opens the socket if a
// server name is set, drains waiting datagrams, runs the reliable layer and sends what the state
// calls for, once a second outside racing. Replies move the state from contacting through client
// info, track, riders and ready to racing; a restart goes back to the track step. The handshake
// and race packets count only in the states that expect them. net_session and net_client hold the
// shared state, and the reset takes the connection back to offline.
net_session_record net_session = {};

int32_t (*net_socket_receive)(int32_t, void*, int32_t, udp_address*) = udp_receive;
int32_t (*net_socket_send)(int32_t, const void*, int32_t, const udp_address&) = udp_send;

namespace {

// The mask matters where RAND_MAX is larger: the loss test scales its percentage to 0..32767.
int32_t runtime_random() { return std::rand() & 0x7fff; }

constexpr int32_t DRAIN_LIMIT = 4096;  // datagrams taken in one tick at most: a flood cannot hold the tick

// One datagram held back by the simulated lag.
struct held_datagram {
  // game_clock when the datagram was taken off the socket, from which the lag is counted.
  double arrival;
  int32_t length;
  udp_address from;
  uint8_t data[1024];
};

// The lag queue: allocated once, kept in arrival order as a ring.
struct lag_queue_record {
  // Stays empty until simulated lag or loss is first used, as the 1024 slots take over a megabyte.
  std::vector<held_datagram> slots;
  int32_t first;  // oldest held, 0..1023
  int32_t count;  // held, 0..1024
};
lag_queue_record lag_queue;

void show(const char* text) { show_message(text); }

void showf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void showf(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  show_message(text);
}

// Outside text for a message line: printable characters only, at most max.
std::string printable(const uint8_t* from, int32_t length, size_t max) {
  std::string s;
  for (int32_t i = 0; i < length && s.size() < max; ++i)
    if (from[i] >= 32 && from[i] < 127) s.push_back(char(from[i]));
  return s;
}

// NET_NO_SLOT is also the length of the per-slot tables, so passing this test makes own_slot a
// valid index into them.
bool slot_known() { return net_client.own_slot >= 0 && net_client.own_slot < NET_NO_SLOT; }
// SPKT_START may itself carry NET_NO_SLOT. The race then runs without a gate, and the tick neither
// records nor sends an own rider state.
bool has_start_gate() { return net_client.own_start_gate >= 0 && net_client.own_start_gate < NET_NO_SLOT; }
bike_record* own_rider() { return slot_known() ? rider_slots[net_client.own_slot] : nullptr; }

uint32_t own_slot_word() { return uint32_t(net_client.own_slot); }

// The client packet of 13 bytes: type, slot, id, value.
bool send_short(uint8_t type, uint32_t value) {
  uint8_t p[13];
  net_write_short(p, type, own_slot_word(), net_session.client_id, value);
  return net_send_to_server(p, 13);
}

bool send_hello() {
  uint8_t p[NET_HELLO_BYTES];
  // The hello says only whether there is a password. The proof has to wait for send_client_info,
  // because it is made with the client id that SPKT_ACCEPT brings.
  net_write_hello(p, net_session.password != nullptr);
  return net_send_to_server(p, NET_HELLO_BYTES);
}

bool send_client_info() {
  char info[NET_RIDER_INFO_MAX + 1];
  net_format_rider_info(info, sizeof info);
  uint8_t p[NET_SEND_BYTES_MAX];
  const uint32_t proof = net_password_proof(net_session.password, net_session.client_id);
  const int32_t n = net_write_client_info(p, own_slot_word(), net_session.client_id, proof, info);
  return net_send_to_server(p, n);
}

bool send_disconnect() {
  uint8_t p[9];
  net_write_disconnect(p, own_slot_word(), net_session.client_id);
  return net_send_to_server(p, 9);
}

// May be called twice: -1 marks a closed socket, and the receive loop and the tick test for it to
// stop early.
void close_socket() {
  if (net_client.socket != -1) udp_close(net_client.socket);
  net_client.socket = -1;
}

// The zeroed timer gets past the one-second wait in the tick, so a state entered while receiving
// normally sends its packet in that same tick. Code that writes the state directly leaves the
// timer running.
void enter(uint8_t state) {
  net_session.state = state;
  net_session.state_timer = 0;
}

// Race length as the racing state's first message says it.
void show_race_length() {
  const uint32_t limit = net_session.time_limit;
  if (limit) {
    // Rounds to the nearest minute, so that a limit of 299.9 seconds reads as 5 minutes and not 4.
    const int minutes = int(std::lround(double(limit) * TICK_SECONDS / 60.0));
    if (net_session.laps > 0) showf("%d minutes + %d laps", minutes, int(net_session.laps));
    else showf("%d minutes", minutes);
  } else {
    showf("%d laps", int(net_session.laps));
  }
}

// Common clock handling of SPKT_CLOCK and SPKT_STATES.
void take_clock(uint32_t server_tick, uint32_t echo) {
  // The echo is a tick of this client's own clock sent back by the server, so the difference is
  // the round trip: echo 1000 at sim_tick 1012 gives 12 ticks. An echo of 0 leaves the ping as it
  // was.
  if (echo && slot_known()) net_session.riders[net_client.own_slot].ping = int32_t(int64_t(sim_tick) - int64_t(echo));
  if (server_tick > uint32_t(NET_TICK_MAX)) return;  // a clock the race could not count on from
  const int32_t tick = int32_t(server_tick);
  // Only while no server tick has been taken does the server set the simulation clock; later ones
  // correct the estimate alone.
  if (net_session.server_tick == 0 && net_session.last_server_tick == 0) sim_tick = tick;
  // Late and repeated datagrams fail this test. A newer tick replaces the estimate even when that
  // lowers it: with 505 last received and the estimate run on to 510, a 508 sets it to 508.
  if (tick > net_session.last_server_tick) {
    net_session.last_server_tick = tick;
    net_session.server_tick = tick;
  }
  // The first accepted clock starts the racing state, so the race length is shown once per start.
  if (net_session.state == NET_READY) {
    show_race_length();
    net_session.state = NET_RACING;
  }
}

void receive_track(const uint8_t* d, int32_t n) {
  net_reader r = net_reader_of(d, n, 1);
  const uint32_t race_id = net_read_u32(&r);
  const uint32_t limit = net_read_u32(&r);
  const uint32_t laps = net_read_u32(&r);
  const uint32_t start = net_read_u32(&r);
  uint8_t hash[20];
  net_read_bytes(&r, hash, 20);
  if (r.short_read) return;  // too short for its layout
  // With no race yet, any id is taken. After a restart the id is already set, so a late track
  // packet of the old race is dropped.
  if (net_session.race_id != 0 && race_id != net_session.race_id) return;
  net_session.race_id = race_id;
  net_session.time_limit = limit;
  net_session.laps = laps;
  net_client.start_tick = start > uint32_t(NET_TICK_MAX) ? NET_TICK_MAX : int32_t(start);
  std::memcpy(net_session.track_hash, hash, 20);
  // The name is the rest of the datagram and has no terminator, so its length comes from n.
  const std::string name(reinterpret_cast<const char*>(d + r.at), size_t(n - r.at));
  const char* listed = nullptr;
  for (int32_t i = 0; i < track_list.count; ++i)
    if (track_list.folders[i] && name == track_list.folders[i]) listed = track_list.folders[i];
  // Only a folder already in track_list can be chosen; the server's text itself goes no further
  // than this message.
  if (!listed) {
    showf("Can't find track '%.150s'\n", printable(d + r.at, n - r.at, 150).c_str());
    enter(NET_DISCONNECTING);
    return;
  }
  net_client.track = intern_string(listed);
  enter(NET_TRACK_ACK);
  // Forgets the previous race. Old values in newest_state_tick would make receive_states refuse
  // the new race's records until its ticks had passed them.
  for (int32_t s = 0; s < 160; ++s) {
    net_client.slot_kinds[s] = 0;
    net_client.riders[s] = {};
    net_session.riders[s] = {};
    newest_state_tick[s] = 0;
  }
  net_client.own_start_gate = NET_NO_SLOT;
  net_session.last_rider_slot = NET_NO_SLOT;
  // With both at 0, the next clock sets sim_tick again.
  net_session.server_tick = net_session.last_server_tick = 0;
  net_session.last_reported_gates = 0;
  state_history_reset();
}

void receive_rider_info(const uint8_t* d, int32_t n) {
  net_reader r = net_reader_of(d, n, 1);
  const uint32_t race_id = net_read_u32(&r);
  const uint32_t slot = net_read_u32(&r);
  if (r.short_read || race_id != net_session.race_id || slot >= 160) return;
  // Slots must come in rising order: after slot 3, another 3 is a repeat and is dropped, while 5
  // is taken. NET_NO_SLOT is tested apart because it is greater than every real slot.
  if (net_session.last_rider_slot != NET_NO_SLOT && int32_t(slot) <= net_session.last_rider_slot) return;
  net_parse_rider_info(int32_t(slot), reinterpret_cast<const char*>(d + r.at), n - r.at);
  net_client.slot_kinds[slot] = 5;
  net_session.last_rider_slot = int32_t(slot);
  // Entering the state again for each rider zeroes the timer, so the acknowledgment does not wait
  // out the second and the list moves on quickly.
  enter(NET_BIKE_ACK);
}

void receive_start(const uint8_t* d, int32_t n) {
  net_reader r = net_reader_of(d, n, 1);
  const uint32_t race_id = net_read_u32(&r);
  const uint32_t gate = net_read_u32(&r);
  if (r.short_read || race_id != net_session.race_id || gate > NET_NO_SLOT) return;
  const int32_t own = net_client.own_slot;
  // own is used as an index without a test here; the dispatch calls this function only when
  // slot_known holds.
  net_client.slot_kinds[own] = 1;
  net_parse_rider_info(own, reinterpret_cast<const char*>(d + r.at), n - r.at);
  net_client.own_start_gate = int32_t(gate);
  // The slot kinds and the own rider's description must be filled in by now, as the race starts
  // from them. The masks clear the top bit, so neither limit can turn negative as int32_t.
  net_race_start(net_client.slot_kinds, 0, record_setting.index, int32_t(net_session.time_limit & 0x7fffffff),
                 int32_t(net_session.laps & 0x7fffffff), 0);
  enter(NET_READY);
  // A mismatch overrides the ready state just entered, so the next periodic packet is the
  // disconnect.
  if (std::memcmp(track_hash, net_session.track_hash, 20) != 0) {
    showf("Client track modified - does not match server's track (%.100s)\n",
          net_client.track ? net_client.track : "");
    enter(NET_DISCONNECTING);
  }
}

void receive_states(const uint8_t* d, int32_t n) {
  net_reader r = net_reader_of(d, n, 1);
  const uint32_t race_id = net_read_u32(&r);
  const uint32_t server_tick = net_read_u32(&r);
  const uint32_t echo = net_read_u32(&r);
  const uint32_t count = net_read_u32(&r);
  if (r.short_read || race_id != net_session.race_id) return;
  for (uint32_t i = 0; i < count; ++i) {
    // count comes from the datagram, so the bytes left are checked before each record. Records
    // already applied stay, but a packet cut short does not reach take_clock.
    if (n - r.at < NET_STATE_RECORD_BYTES) {
      show("State packet too small");
      return;
    }
    const uint8_t* rec = d + r.at;
    r.at += NET_STATE_RECORD_BYTES;
    // Low byte first: the bytes 44 and 1 give 300.
    const int32_t slot = rec[0] | rec[1] << 8;
    const int32_t ping = rec[2] | rec[3] << 8;
    const uint32_t tick = net_get_u32(rec + 4);
    if (slot >= 160 || rider_control[slot] != CONTROL_REPLAYED || !rider_slots[slot]) continue;
    // Datagrams can arrive twice or out of order; each slot takes only records newer than its
    // newest.
    if (tick > uint32_t(NET_TICK_MAX) || int32_t(tick) <= newest_state_tick[slot]) continue;
    if (has_start_gate()) {
      // Ticks since the slot's last record: 108 after 100 gives 8. The first record of a race is
      // measured from 0, so its spread may be the whole tick number, cut to 1024.
      const int64_t spread = int64_t(tick) - newest_state_tick[slot];
      rider_state_decode(rider_slots[slot], rec + 8, 5, int32_t(spread > 1024 ? 1024 : spread));
    }
    net_session.riders[slot].ping = ping;
    newest_state_tick[slot] = int32_t(tick);
    // Kept in the history even when there is no start gate and the rider itself was not updated.
    state_history_append(slot, int32_t(tick), rec + 8);
  }
  take_clock(server_tick, echo);
}

void receive_clock(const uint8_t* d, int32_t n) {
  net_reader r = net_reader_of(d, n, 1);
  const uint32_t race_id = net_read_u32(&r);
  const uint32_t server_tick = net_read_u32(&r);
  const uint32_t echo = net_read_u32(&r);
  if (r.short_read || race_id != net_session.race_id) return;
  take_clock(server_tick, echo);
}

// The next datagram through the simulated lag and loss: its length, or -1 when none is due.
int32_t next_lagged(uint8_t* out, udp_address* from) {
  lag_queue_record& q = lag_queue;
  if (q.slots.empty()) q.slots.resize(NET_LAG_QUEUE_SIZE);
  while (q.count < NET_LAG_QUEUE_SIZE) {
    // Receives straight into the first free slot, which wraps round: first 1020 and count 10 give
    // slot 6. The slot is claimed only by the increment of count below, so a failed or dropped
    // datagram leaves it for the next one.
    held_datagram& h = q.slots[size_t((q.first + q.count) % NET_LAG_QUEUE_SIZE)];
    const int32_t n = net_socket_receive(net_client.socket, h.data, NET_RECEIVE_BYTES, &h.from);
    if (n < 0) {
      if (udp_last_error_name) show(udp_last_error_name);
      if (udp_last_error_name && std::strcmp(udp_last_error_name, "WSAEMSGSIZE") == 0) continue;
      break;
    }
    // About 327 of the 32768 values stand for one percent, so 10 percent drops everything below
    // 3270. At 0, with lag alone, nothing is dropped.
    if (net_loss_random() < net_session.fake_loss * 327) continue;
    h.arrival = game_clock;
    h.length = n;
    ++q.count;
  }
  if (q.count == 0) return -1;
  held_datagram& oldest = q.slots[size_t(q.first)];
  // The ring is in arrival order, so if the oldest is not due, none is. With a lag of 0.1, a
  // datagram taken at 5.0 is given out once game_clock is past 5.1.
  if (oldest.arrival + net_session.fake_lag >= game_clock) return -1;
  std::memcpy(out, oldest.data, size_t(oldest.length));
  *from = oldest.from;
  q.first = (q.first + 1) % NET_LAG_QUEUE_SIZE;
  --q.count;
  return oldest.length;
}

}  // namespace

int32_t (*net_loss_random)() = runtime_random;

int net_send_to_server(const uint8_t* data, int32_t length) {
  if (net_client.socket == -1) return 0;
  if (net_socket_send(net_client.socket, data, length, net_session.server_address) >= 0) return 1;
  if (udp_last_error_name) showf("sendto error (%.100s)", udp_last_error_name);
  return 0;
}

void net_client_dispatch(const uint8_t* d, int32_t n) {
  if (n < 1 || n > NET_RECEIVE_BYTES) return;
  const uint8_t s = net_session.state;
  switch (d[0]) {
    case SPKT_FULL: show("Server is full\n"); break;
    case SPKT_ACCEPT: {
      // Hellos are repeated, so several accepts may come; those after the first find another state
      // and are ignored.
      if (s != NET_CONTACTING) break;
      net_reader r = net_reader_of(d, n, 1);
      const uint32_t slot = net_read_u32(&r);
      const uint32_t id = net_read_u32(&r);
      const uint32_t version = net_read_u32(&r);
      if (r.short_read || slot >= 160) break;
      // Stored before the version is compared, because the disconnect sent on a mismatch carries
      // both the slot and the id.
      net_client.own_slot = int32_t(slot);
      net_session.client_id = id;
      if (version == NET_PROTOCOL_VERSION) {
        enter(NET_SEND_INFO);
      } else {
        show("Server version does not match client version\n");
        enter(NET_DISCONNECTING);
      }
      break;
    }
    case SPKT_TRACK:
      if (slot_known() && (s == NET_SEND_INFO || s == NET_RESTART_ACK)) receive_track(d, n);
      break;
    case SPKT_RIDER_INFO:
      if (slot_known() && (s == NET_TRACK_ACK || s == NET_BIKE_ACK)) receive_rider_info(d, n);
      break;
    case SPKT_START:
      // Also taken straight after the track acknowledgment, when no other rider was announced.
      if (slot_known() && (s == NET_TRACK_ACK || s == NET_BIKE_ACK)) receive_start(d, n);
      break;
    case SPKT_CLOCK:
      if (slot_known() && (s == NET_READY || s == NET_RACING)) receive_clock(d, n);
      break;
    case SPKT_STATES:
      if (slot_known() && (s == NET_READY || s == NET_RACING)) receive_states(d, n);
      break;
    case SPKT_RACE_VALUE: break;
    case SPKT_RESTART: {
      if (!slot_known() || (s != NET_READY && s != NET_RACING)) break;
      net_reader r = net_reader_of(d, n, 1);
      const uint32_t id = net_read_u32(&r);
      // Race ids must rise, so a repeated restart does nothing. The new id is stored at once, and
      // receive_track then accepts only the track of that race.
      if (!r.short_read && id > net_session.race_id) {
        net_session.race_id = id;
        net_session.state = NET_RESTART_ACK;
      }
      break;
    }
    // Taken in any state. Once the socket is closed, the receive loop and the rest of the tick
    // stop.
    case SPKT_DISCONNECTED:
      show("Disconnected\n");
      close_socket();
      net_client_reset_now();
      break;
    case SPKT_ERROR: {
      const std::string text = printable(d + 1, n - 1, 127);
      show(text.c_str());
      enter(NET_DISCONNECTING);
      break;
    }
    case SPKT_RELIABLE:
    case SPKT_ACK: net_reliable_receive(d, n); break;
    default: break;
  }
}

void net_client_receive() {
  uint8_t buffer[1024];
  // The socket is tested each round because a dispatched datagram may have closed it. Datagrams
  // thrown away below count towards the limit too.
  for (int32_t taken = 0; taken < DRAIN_LIMIT && net_client.socket != -1; ++taken) {
    udp_address from = {};
    int32_t n;
    if (net_session.fake_lag > 0 || net_session.fake_loss > 0) {
      n = next_lagged(buffer, &from);
      if (n < 0) return;
    } else {
      n = net_socket_receive(net_client.socket, buffer, NET_RECEIVE_BYTES, &from);
      if (n < 0) {
        // A failure without an error name means that nothing is waiting.
        if (!udp_last_error_name) return;
        show(udp_last_error_name);
        if (std::strcmp(udp_last_error_name, "WSAEMSGSIZE") != 0) return;
        continue;  // a datagram too long for the client was dropped whole; the next may be sound
      }
    }
    if (!udp_same_address(from, net_session.server_address)) continue;
    net_client_dispatch(buffer, n);
  }
}

void net_client_tick_now() {
  if (!net_client.server_name) return;
  if (net_client.socket == -1) {
    // Each failed step of connecting clears the server name, so the next tick is offline again
    // instead of repeating the message.
    if (!stock_shapes_ok) {
      show("Fixed file mismatch\n");
      net_client.server_name = nullptr;
      return;
    }
    if (!udp_resolve(&net_session.server_address, net_client.server_name, NET_DEFAULT_PORT)) {
      show("Can't resolve address\n");
      net_client.server_name = nullptr;
      return;
    }
    const int32_t s = udp_open();
    if (s < 0) {
      show("Can't create socket\n");
      net_client.server_name = nullptr;
      return;
    }
    net_client.socket = s;
    state_history_reset();
    net_session.state = NET_CONTACTING;
    // Set to now and not to 0, since the first hello goes out just below and the next is due a
    // second later.
    net_session.state_timer = game_clock;
    net_session.contacting_shown = 0;
    net_session.leave_started = -1;
    if (send_hello()) {
      show("Contacting server\n");
      net_session.contacting_shown = 1;
    }
  }
  // Counts on between clocks, but only after the first has arrived. The ceiling of 1074790400
  // keeps the count well inside int32_t.
  if (net_session.server_tick > 0 && net_session.server_tick < NET_TICK_MAX + (1 << 20)) ++net_session.server_tick;
  if (has_start_gate() && own_rider()) {
    uint8_t frame[RIDER_STATE_FRAME_BYTES];
    rider_state_encode(own_rider(), frame);
    state_history_append(net_client.own_slot, sim_tick, frame);
  }
  net_client_receive();
  // Receiving may have reset the client; going on would run the sends on the state of a closed
  // connection.
  if (net_client.socket == -1) return;
  net_reliable_tick();
  if (net_client.socket == -1) return;

  // A leave-taking that the server never answers ends by itself.
  if (net_session.state != NET_DISCONNECTING) {
    // -1 means no leave is under way. The first tick in NET_DISCONNECTING notes the time, so a
    // leave begun at 20.0 ends at the first tick from 25.0 on, with the disconnect repeated each
    // second until then.
    net_session.leave_started = -1;
  } else if (net_session.leave_started < 0) {
    net_session.leave_started = game_clock;
  } else if (game_clock - net_session.leave_started >= NET_LEAVE_SECONDS) {
    show("Disconnected\n");
    close_socket();
    net_client_reset_now();
    return;
  }

  if (net_session.state != NET_RACING) {
    if (game_clock < net_session.state_timer + 1.0) return;
    // Stamped before the send, so a failed send also waits a second before the next try.
    net_session.state_timer = game_clock;
  }
  switch (net_session.state) {
    case NET_CONTACTING:
      if (send_hello() && !net_session.contacting_shown) {
        show("Contacting server\n");
        net_session.contacting_shown = 1;
      }
      break;
    case NET_SEND_INFO:
      if (send_client_info()) show("Sending client info\n");
      // The full description has just gone out, so an earlier change need not be queued again once
      // racing.
      rider_info_changed = 0;
      break;
    case NET_TRACK_ACK:
      if (send_short(CPKT_TRACK_ACK, net_session.race_id)) show("Sending track acknowledgment\n");
      break;
    case NET_BIKE_ACK: {
      uint8_t p[17];
      net_write_bike_ack(p, own_slot_word(), net_session.client_id, net_session.race_id,
                         uint32_t(net_session.last_rider_slot));
      if (net_send_to_server(p, 17)) showf("Sending bike acknowledgment %d\n", int(net_session.last_rider_slot));
      break;
    }
    case NET_READY: send_short(CPKT_READY, net_session.race_id); break;
    case NET_RESTART_ACK:
      if (send_short(CPKT_RESTART_ACK, net_session.race_id)) show("Sending restart\n");
      break;
    case NET_DISCONNECTING:
      if (send_disconnect()) show("Disconnecting\n");
      break;
    case NET_RACING: {
      bike_record* b = has_start_gate() ? own_rider() : nullptr;
      // Compares counts, so two gates passed within one tick give a single event for the later
      // one. A count of 3 is sent as index 2.
      if (b && b->gates_passed != net_session.last_reported_gates) {
        net_session.last_reported_gates = b->gates_passed;
        const int32_t index = b->gates_passed - 1;
        int32_t tick = 0;
        if (index >= 0 && index < b->gate_ticks.count) tick = array_get<int32_t>(&b->gate_ticks, index);
        uint8_t payload[12];
        net_put_u32(payload, net_session.race_id);
        net_put_u32(payload + 4, uint32_t(index));
        net_put_u32(payload + 8, uint32_t(tick));
        // Goes through the reliable queue because last_reported_gates has already moved on and the
        // event is not built a second time.
        net_queue_reliable(REL_GATE_EVENTS, payload, 12);
      }
      // Sent on every fourth tick without the reliable queue: a lost state is soon replaced by a
      // newer one.
      if (b && sim_tick % 4 == 0) {
        uint8_t frame[RIDER_STATE_FRAME_BYTES];
        rider_state_encode(b, frame);
        uint8_t p[NET_STATE_BYTES];
        net_write_state(p, own_slot_word(), net_session.client_id, net_session.race_id,
                        uint32_t(net_session.last_server_tick), uint32_t(sim_tick), frame);
        net_send_to_server(p, NET_STATE_BYTES);
      }
      // While the bike setup or chooser screen is open the flag stays set, so several changes made
      // there go out as one description afterwards.
      if (rider_info_changed && current_menu_screen != MENU_BIKE_SETUP && current_menu_screen != MENU_CHOOSER) {
        char info[NET_RIDER_INFO_MAX + 1];
        net_format_rider_info(info, 466);
        net_queue_reliable(REL_RIDER_INFO, info, int32_t(std::strlen(info)));
        rider_info_changed = 0;
      }
      break;
    }
    default: break;
  }
}

void net_client_disconnect_now_now() {
  if (net_client.socket != -1) {
    // Sent once without waiting for an answer, unlike NET_DISCONNECTING, which repeats it.
    if (send_disconnect()) show("Disconnecting\n");
    close_socket();
  }
  net_client_reset_now();
}

// The password and the lag and loss settings outlive the reset. The rider tables are not cleared
// here either; receive_track does that for the next race.
void net_client_reset_now() {
  net_client.server_name = nullptr;
  net_session.client_id = 0;
  net_client.own_start_gate = NET_NO_SLOT;
  close_socket();
  net_session.server_tick = net_session.last_server_tick = 0;
  net_session.last_reported_gates = 0;
  net_session.state = NET_CONTACTING;
  net_client.own_slot = NET_NO_SLOT;
  net_session.race_id = net_session.time_limit = net_session.laps = 0;
  net_client.start_tick = 0;
  rider_info_changed = 0;
  net_session.arcade_forbidden = 0;
  off_course_bias = 10.0f;
  off_course_scale = 1.5f;
  net_session.state_timer = 0;
  net_session.leave_started = -1;
  net_session.contacting_shown = 0;
  // Forgets held datagrams but keeps the slots allocated; otherwise packets of the old connection
  // could come out in the next one.
  lag_queue.first = lag_queue.count = 0;
  net_reliable_reset();
}

int32_t net_server_tick_now() { return net_client.socket == -1 ? 0 : net_session.server_tick; }

int net_request_restart() {
  if (net_client.socket == -1 || net_session.state != NET_RACING) return 0;
  // The value here is 1 and not the race id. The race goes on unchanged until the server answers
  // with SPKT_RESTART.
  if (!send_short(CPKT_RESTART_REQUEST, 1)) return 0;
  show("Requesting restart\n");
  return 1;
}

void net_client_install() {
  // Comes before the doors are set, so that they lead to a client already in its offline state. A
  // zeroed net_session is not enough: leave_started must be -1.
  net_client_reset_now();
  state_history_install();
  net_server_tick = net_server_tick_now;
  net_client_tick = net_client_tick_now;
  net_client_disconnect_now = net_client_disconnect_now_now;
  net_client_reset = net_client_reset_now;
  udp_cleanup = udp_cleanup_now;
}
