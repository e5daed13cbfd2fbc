// The reliable messages' doors in the multiplayer client: the client tick, the receive dispatch and the reset call
// them; the reliable-message room points them at its code. Until then nothing is queued, resent or delivered.
#pragma once
#include <cstdint>

// A received SPKT_RELIABLE (17) or SPKT_ACK (18) datagram, type byte first, length bytes (1..1023).
extern void (*net_reliable_receive)(const uint8_t* datagram, int32_t length);
// Each tick after the receive: the file part due and the resend of the outgoing queue's head.
extern void (*net_reliable_tick)();
// From net_client_reset: both message lists freed and both sequence counters 0.
extern void (*net_reliable_reset)();
// Queuing a reliable message is the console's door net_queue_reliable (shell/console_services.h).
