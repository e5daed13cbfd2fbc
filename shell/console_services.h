// The doors between the console and the multiplayer client: the reliable message kinds, queuing a reliable message
// and the file offer. The client's install points them at itself; until then they do nothing.
#pragma once
#include <cstdint>

// The payload kind byte of a reliable message.
enum reliable_kind : int32_t {
  REL_RIDER_INFO = 3,   // the local rider's description text
  REL_CHAT = 19,        // chat or message text
  REL_GATE_EVENTS = 21, // gate crossings
  REL_COMMAND = 24      // a text command
};
constexpr int32_t NET_RELIABLE_PAYLOAD_MAX = 466;  // payload bytes after the kind byte

// Queues a reliable message of kind with the first min(length, 466) bytes of payload; offline it shows
// "Not connected to server" and queues nothing.
extern void (*net_queue_reliable)(int32_t kind, const void* payload, int32_t length);
// The console's "sendfile" line: checks the name, opens "@outgoing/" + name and asks the server to take it.
extern void (*net_send_file)(const char* line);
