// The reliable message queues: queuing at the tail, sending and resending the head, acknowledgements, delivery in
// order through the bounded list of messages that came early, and the reset.
#include "net/reliable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/message_line.h"
#include "base/xmalloc.h"
#include "net/net_client.h"
#include "net/net_doors.h"
#include "net/net_packets.h"
#include "scene/hud_text.h"
#include "shell/shell_services.h"

// Keeps both directions of the ordered message stream in reliable_state. reliable_queue numbers a
// message and appends it; reliable_tick sends the head and repeats it until take_ack removes it,
// so an unacknowledged message holds back those behind it. Incoming datagrams pass through
// reliable_receive to take_message, which acknowledges them, delivers the expected one and then
// drains the early ones that follow it.
reliable_state_record reliable_state = {};

namespace {

// Copies the bytes, so the caller's buffer may be reused at once. The message owns its datagram,
// and message_free releases both.
reliable_message* message_new(const uint8_t* bytes, int32_t length, uint32_t sequence) {
  reliable_message* m = static_cast<reliable_message*>(xmalloc(sizeof(reliable_message)));
  m->send_time = 0;
  m->next = nullptr;
  m->sequence = sequence;
  m->length = length;
  m->file_part = 0;
  m->datagram = static_cast<uint8_t*>(xmalloc(size_t(std::max(length, 1))));
  std::memcpy(m->datagram, bytes, size_t(length));
  return m;
}

void message_free(reliable_message* m) {
  std::free(m->datagram);
  std::free(m);
}

void free_list(reliable_message* m) {
  while (m) {
    reliable_message* next = m->next;
    message_free(m);
    m = next;
  }
}

void send_ack(uint32_t sequence) {
  uint8_t ack[13];
  net_write_short(ack, CPKT_ACK, uint32_t(net_client.own_slot), net_session.client_id, sequence);
  net_send_to_server(ack, 13);
}

// Hands one message from the server to its kind's handler.
void deliver(const uint8_t* datagram, int32_t length) {
  // A server message has a 6-byte header: type, sequence, then the kind at byte 5. A 5-byte one
  // still uses up its sequence but delivers nothing.
  if (length < 6) return;
  const uint8_t* payload = datagram + 6;
  const int32_t n = length - 6;
  switch (datagram[5]) {
    case REL_CHAT: {
      // The payload carries no terminator, so the copy has one extra byte for it.
      std::vector<char> text(size_t(n) + 1);
      std::memcpy(text.data(), payload, size_t(n));
      text[size_t(n)] = 0;
      std::vector<char> clean(size_t(n) + 1);
      hud_clean_text(clean.data(), clean.size(), text.data(), size_t(n));
      show_message(clean.data());
      break;
    }
    case REL_GATE_EVENTS: net_apply_gate_events(payload, n); break;
    case REL_COMMAND: {
      std::vector<char> text(size_t(n) + 1);
      std::memcpy(text.data(), payload, size_t(n));
      text[size_t(n)] = 0;
      net_server_command(text.data());
      break;
    }
    default: break;
  }
}

void take_ack(const uint8_t* d, int32_t length) {
  if (length < 5) return;
  reliable_message* head = reliable_state.outgoing;
  // Only the head has been sent, so only its sequence counts. A repeated acknowledgement of an
  // earlier message matches nothing and cannot remove the next one.
  if (!head || head->sequence != net_get_u32(d + 1)) return;
  reliable_state.outgoing = head->next;
  --reliable_state.outgoing_count;
  // Lowering this count lets file_transfer_tick queue another part.
  if (head->file_part) --reliable_state.file_parts_queued;
  message_free(head);
}

// With next_expected at 10, early sequences 11 to 74 are kept and 75 is dropped.
void take_message(const uint8_t* d, int32_t length) {
  if (length < 5) return;
  reliable_state_record& r = reliable_state;
  const uint32_t sequence = net_get_u32(d + 1);
  // Too far ahead to keep: not acknowledged either, so the server sends it again once its turn comes near.
  if (sequence > r.next_expected && uint64_t(sequence) - r.next_expected > RELIABLE_PENDING_WINDOW) return;
  // Sent before the duplicate tests, because a message that arrives again may mean the earlier
  // acknowledgement was lost.
  send_ack(sequence);
  if (sequence < r.next_expected) return;  // delivered before
  if (sequence > r.next_expected) {
    reliable_message** at = &r.pending;
    while (*at && (*at)->sequence < sequence) at = &(*at)->next;
    if (*at && (*at)->sequence == sequence) return;
    reliable_message* m = message_new(d, length, sequence);
    m->next = *at;
    *at = m;
    ++r.pending_count;
    return;
  }
  // Raised before the handler runs, so a reset made from inside the handler leaves the counter at
  // 0.
  ++r.next_expected;
  deliver(d, length);
  // If 5 arrives while 6, 7 and 9 are pending, 5, 6 and 7 are delivered and 9 waits for 8. The
  // socket test stops the drain when a handler has closed the connection.
  while (r.pending && r.pending->sequence <= r.next_expected && net_client.socket != -1) {
    reliable_message* m = r.pending;
    // Unlinked before delivery, so a reset during the handler cannot free this message too.
    r.pending = m->next;
    --r.pending_count;
    if (m->sequence == r.next_expected) {
      ++r.next_expected;
      deliver(m->datagram, m->length);
    }
    message_free(m);
  }
}

}  // namespace

// Without a connection nothing is queued and no sequence number is used.
void reliable_queue(int32_t kind, const void* payload, int32_t length) {
  if (net_client.socket == -1) {
    show_message("Not connected to server");
    return;
  }
  const int32_t n = std::clamp(length, 0, NET_RELIABLE_PAYLOAD_MAX);
  // Bytes 1 to 8 stay zero here; reliable_tick fills in the slot and id.
  uint8_t d[RELIABLE_DATAGRAM_MAX] = {CPKT_RELIABLE};
  net_put_u32(d + 9, reliable_state.next_outgoing);
  d[13] = uint8_t(kind);
  if (n > 0) std::memcpy(d + RELIABLE_HEADER_BYTES, payload, size_t(n));
  reliable_message* m = message_new(d, RELIABLE_HEADER_BYTES + n, reliable_state.next_outgoing++);
  m->file_part = kind == REL_COMMAND && n >= 10 && !std::memcmp(payload, "sendpart -", 10);
  reliable_message** tail = &reliable_state.outgoing;
  while (*tail) tail = &(*tail)->next;
  *tail = m;
  ++reliable_state.outgoing_count;
  if (m->file_part) ++reliable_state.file_parts_queued;
}

void reliable_receive(const uint8_t* datagram, int32_t length) {
  if (length < 1) return;
  if (datagram[0] == SPKT_ACK) take_ack(datagram, length);
  if (datagram[0] == SPKT_RELIABLE) take_message(datagram, length);
}

void reliable_tick() {
  // Runs before the head is read, so a part queued into an empty queue can go out in this same
  // tick.
  file_transfer_tick();
  reliable_message* head = reliable_state.outgoing;
  if (!head || net_client.socket == -1 || !(head->send_time < game_clock)) return;
  // Set whether or not the send succeeds: sent at 10.0, the head goes again once the clock passes
  // 10.5.
  head->send_time = game_clock + RELIABLE_RESEND_SECONDS;
  net_put_u32(head->datagram + 1, uint32_t(net_client.own_slot));  // whose they are now, not when queued
  net_put_u32(head->datagram + 5, net_session.client_id);
  net_send_to_server(head->datagram, head->length);  // a failure is shown; the head stays for the next try
}

void reliable_reset() {
  // Both lists must be freed before the state is zeroed, which drops the only pointers to them.
  free_list(reliable_state.outgoing);
  free_list(reliable_state.pending);
  reliable_state = {};
  file_transfer_stop();
}

void net_reliable_install() {
  net_queue_reliable = reliable_queue;
  net_send_file = reliable_send_file;
  net_reliable_receive = reliable_receive;
  net_reliable_tick = reliable_tick;
  net_reliable_reset = reliable_reset;
}
