// One fuzz input as the datagrams a race server sends the multiplayer client, through the client's receive path
// and its tick with a fake socket. Input: a state byte (low 4 bits pick the client state, bit 7 turns on the
// simulated lag and loss), then datagrams, each a 16-bit little-endian length and that many bytes.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "net/net_client.h"
#include "net/net_race_start.h"
#include "race/race_services.h"
#include "shell/shell_services.h"
#include "track/track_list.h"

struct fuzz_net_input {
  const uint8_t* data;
  size_t size;
  size_t at;
};
inline fuzz_net_input fuzz_net_current = {nullptr, 0, 0};
inline const udp_address fuzz_net_server = {16, 2, 0x5a4d, 0x0100007f, {}};

inline int32_t fuzz_net_receive(int32_t, void* buffer, int32_t size, udp_address* from) {
  fuzz_net_input& in = fuzz_net_current;
  udp_last_error_name = nullptr;
  if (in.size - in.at < 2) return -1;
  size_t n = size_t(in.data[in.at]) | size_t(in.data[in.at + 1]) << 8;
  in.at += 2;
  if (n > in.size - in.at) n = in.size - in.at;
  const uint8_t* d = in.data + in.at;
  in.at += n;
  *from = fuzz_net_server;
  if (n > size_t(size)) {  // what the socket layer does with a datagram too long for the buffer
    udp_last_error_name = "WSAEMSGSIZE";
    return -1;
  }
  std::memcpy(buffer, d, n);
  return int32_t(n);
}

inline int32_t fuzz_net_send(int32_t, const void*, int32_t length, const udp_address&) { return length; }
inline int32_t fuzz_net_random() { return 16000; }
inline void fuzz_net_no_race(const int32_t*, int32_t, int32_t, int32_t, int32_t, int32_t) {}

// Always returns 0; aborts when a received datagram leaves the client outside its invariants.
inline int fuzz_net_datagrams(const uint8_t* data, size_t size) {
  static const char* folders[1] = {"rabbithill"};
  static const char* names[1] = {"Rabbit Hill"};
  if (size < 1) return 0;
  static const uint8_t states[16] = {0, 3, 5, 7, 9, 11, 14, 15, 0, 3, 5, 7, 9, 11, 14, 15};
  net_client_reset_now();
  auto* const kept_receive = net_socket_receive;
  auto* const kept_send = net_socket_send;
  auto* const kept_random = net_loss_random;
  auto* const kept_race_start = net_race_start;
  net_socket_receive = fuzz_net_receive;
  net_socket_send = fuzz_net_send;
  net_loss_random = fuzz_net_random;
  net_race_start = fuzz_net_no_race;
  track_list = {folders, names, 1, 0};
  for (int32_t s = 0; s < MAX_RIDERS; ++s) rider_slots[s] = nullptr;
  fuzz_net_current = {data, size, 1};
  net_client.server_name = "fuzz";
  net_client.socket = 0x7ffffff0;  // no such descriptor: closing it does nothing
  net_client.own_slot = 1;
  net_session.server_address = fuzz_net_server;
  net_session.race_id = 1;
  net_session.state = states[data[0] & 15];
  net_session.fake_lag = (data[0] & 0x80) ? 0.01 : 0;
  net_session.fake_loss = (data[0] & 0x80) ? 50 : 0;
  for (int32_t tick = 0; tick < 8 && net_client.socket != -1; ++tick) {
    game_clock += 0.25;
    net_client_tick_now();
    if (net_client.own_start_gate < 0 || net_client.own_start_gate > 160) std::abort();
    if (net_client.own_slot < 0 || net_client.own_slot > 160) std::abort();
    if (net_session.last_rider_slot < 0 || net_session.last_rider_slot > 160) std::abort();
    for (int32_t s = 0; s < MAX_RIDERS; ++s)
      if (newest_state_tick[s] < 0) std::abort();
  }
  net_client.socket = -1;
  net_client_reset_now();
  net_socket_receive = kept_receive;
  net_socket_send = kept_send;
  net_loss_random = kept_random;
  net_race_start = kept_race_start;
  track_list = {nullptr, nullptr, 0, 0};
  return 0;
}
