// The UDP socket layer of the multiplayer client: name resolution with an optional port, one non-blocking socket,
// send, receive, close, the symbolic name of the last socket error and the clean-up at shutdown.
#pragma once
#include <cstdint>

// An IPv4 socket address as the client keeps the server's and the sender's: length 16 when filled.
struct udp_address {
  int32_t length;       // 16 for an IPv4 address, 0 while unset
  uint16_t family;      // 2 (IPv4) when filled
  uint16_t port_be;     // port, network byte order
  uint32_t address_be;  // IPv4 address, network byte order
  uint8_t zero[8];      // always zero
};

// 1 when a and b name the same host and port.
bool udp_same_address(const udp_address& a, const udp_address& b);

// Resolves "host", "host:port" (the port after the last colon, read as a decimal number; text that is no number
// makes the whole name the host) into *address; the default port when none is given. Ports outside 1..65535 are
// refused. 1 on success, 0 when the host is not found or the port is refused.
int udp_resolve(udp_address* address, const char* name, int32_t default_port);
// A non-blocking UDP socket, not bound (the system picks the local port at the first send), or -1.
int32_t udp_open();
// One datagram to address: the bytes sent, or -1.
int32_t udp_send(int32_t socket, const void* data, int32_t length, const udp_address& address);
// One waiting datagram into buffer with its sender in *from: its length, or -1 when nothing waits (no error name)
// or on an error, a datagram longer than size among them (its bytes are never handed on).
int32_t udp_receive(int32_t socket, void* buffer, int32_t size, udp_address* from);
void udp_close(int32_t socket);
// Ends the socket library's use; called last at shutdown.
void udp_cleanup_now();

// The symbolic name of the last failed call's error ("WSAECONNRESET"...), or null when the last call succeeded,
// failed without an error or only found nothing waiting. Set by udp_error_name_of.
extern const char* udp_last_error_name;
// The name of a socket library error code: its symbolic name, null for the interrupted and would-block codes,
// else the number as text (in a static buffer).
const char* udp_error_name_of(int32_t code);

// Bound to a loopback port for the race server of the tests (0: any); the port, or -1.
int32_t udp_bind_loopback(int32_t socket, int32_t port);

extern int32_t udp_library_started;  // 1 from the first resolve or open until udp_cleanup_now
