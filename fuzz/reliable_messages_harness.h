// One fuzz input as the datagrams a server sends the client's reliable layer: each record is a length byte and that
// many bytes (SPKT_RELIABLE, SPKT_ACK or anything), taken in turn with a client tick after each; the client's own
// datagrams go nowhere.
#pragma once
#include <cstdint>
#include <cstdlib>

#include "net/net_client.h"
#include "net/reliable.h"
#include "shell/shell_services.h"

inline int32_t fuzz_reliable_send(int32_t, const void*, int32_t length, const udp_address&) { return length; }

// Aborts when the queues break their rules after the input; otherwise returns 0.
inline int fuzz_reliable_messages(const uint8_t* data, size_t size) {
  net_reliable_install();
  net_socket_send = fuzz_reliable_send;
  reliable_reset();
  net_client.socket = 1;
  net_client.own_slot = 0;
  net_session.race_id = 1;
  game_clock = 1.0;
  reliable_queue(REL_CHAT, "hi", 2);
  for (size_t at = 0; at < size;) {
    const size_t n = data[at++];
    const size_t take = n < size - at ? n : size - at;
    reliable_receive(data + at, int32_t(take));
    at += take;
    game_clock += 1.0 / 128;
    reliable_tick();
  }
  const reliable_state_record& r = reliable_state;
  int32_t pending = 0;
  uint64_t previous = r.next_expected;
  for (const reliable_message* m = r.pending; m; m = m->next, ++pending)
    if (m->sequence <= previous || m->sequence > uint64_t(r.next_expected) + RELIABLE_PENDING_WINDOW) std::abort();
    else previous = m->sequence;
  if (pending != r.pending_count || pending > int32_t(RELIABLE_PENDING_WINDOW)) std::abort();
  int32_t outgoing = 0;
  for (const reliable_message* m = r.outgoing; m; m = m->next) ++outgoing;
  if (outgoing != r.outgoing_count || r.outgoing_count > 1 || r.file_parts_queued != 0) std::abort();
  if (file_transfer.send_ready || file_transfer.file) std::abort();  // nothing was asked for
  reliable_reset();
  net_client.socket = -1;
  return 0;
}
