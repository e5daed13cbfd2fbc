// Reliable messages between client and server: numbered datagrams acknowledged one by one and delivered in order,
// the outgoing queue with only its head on the wire, the bounded list of messages that came early, the file offered
// from "@outgoing/", and the server's text commands and gate events.
#pragma once
#include <cstdint>

#include "shell/console_services.h"

struct stream;

constexpr int32_t RELIABLE_DATAGRAM_MAX = 480;    // CPKT_RELIABLE: 14 header bytes and 466 of payload
constexpr int32_t RELIABLE_HEADER_BYTES = 14;     // type, slot, id, sequence, kind
constexpr uint32_t RELIABLE_PENDING_WINDOW = 64;  // sequences past the expected one kept when they come early
constexpr int32_t RELIABLE_FILE_WINDOW = 8;       // file parts in the outgoing queue at once
constexpr int32_t NET_FILE_PART_SIZE = 256;
constexpr double RELIABLE_RESEND_SECONDS = 0.5;   // the head goes out again this long after it was sent
constexpr double FILE_PART_SECONDS = 0.25;        // at most one file part each this long
constexpr int32_t FILE_NAME_MAX = 1013;           // characters of a name offered with "sendfile"

// One queued message, outgoing or come early.
struct reliable_message {
  double send_time;            // game_clock seconds when it may go (again); 0 = at the next tick
  reliable_message* next;
  uint32_t sequence;
  int32_t length;              // bytes of datagram, 1..RELIABLE_DATAGRAM_MAX (incoming: up to 1023)
  int32_t file_part;           // 1 for a "sendpart -" message of the file transfer
  uint8_t* datagram;           // length bytes; outgoing ones get the slot and id written when they are sent
};

struct reliable_state_record {
  reliable_message* outgoing;  // in sending order; only the head is ever on the wire
  uint32_t next_outgoing;      // sequence of the next message queued, from 0
  reliable_message* pending;   // come early, by rising sequence, all within the window past next_expected
  uint32_t next_expected;      // sequence of the next message to deliver, from 0
  int32_t outgoing_count;      // messages in outgoing
  int32_t pending_count;       // messages in pending, 0..RELIABLE_PENDING_WINDOW
  int32_t file_parts_queued;   // file parts in outgoing, 0..RELIABLE_FILE_WINDOW
};
extern reliable_state_record reliable_state;

// The file offered to the server.
struct file_transfer_record {
  stream* file;                // the outgoing file, null when none is open
  char name_text[1024];        // "namefile " + the name, sent when the file is through; "" none
  int32_t requested;           // 1 once our "sendfile" went to this server in this connection
  int32_t send_ready;          // the server said "sendready" after our request
  double next_part_time;       // game_clock of the next part
};
extern file_transfer_record file_transfer;

// Appends a message at the outgoing queue's tail (see net_queue_reliable in shell/console_services.h).
void reliable_queue(int32_t kind, const void* payload, int32_t length);
// A received SPKT_RELIABLE or SPKT_ACK, type byte first.
void reliable_receive(const uint8_t* datagram, int32_t length);
// Each tick: the file part due, then the head of the outgoing queue when its time has come.
void reliable_tick();
// Both lists freed, both counters 0, the file closed and the transfer forgotten.
void reliable_reset();

// The console's "sendfile" line.
void reliable_send_file(const char* line);
// The file transfer's step of the tick.
void file_transfer_tick();
// Closes the outgoing file and forgets the request, the ready flag and the name text.
void file_transfer_stop();

// A server text command (the whole text, without terminator).
void net_server_command(const char* text);
// A server REL_GATE_EVENTS payload of length bytes.
void net_apply_gate_events(const uint8_t* payload, int32_t length);

// Points the console's doors (net_queue_reliable, net_send_file) and the client's reliable doors at this room.
void net_reliable_install();
