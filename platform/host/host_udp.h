// The host's UDP sockets: IPv4 name lookup, a non-blocking datagram socket, send, receive, close, and the last
// socket error as the numbered code of the socket library the game was written for.
#pragma once
#include <cstdint>

// An IPv4 address as the socket layer keeps it: port and address in network byte order.
struct host_udp_endpoint {
  uint16_t port_be;     // port, network byte order
  uint32_t address_be;  // IPv4 address, network byte order
};

// Looks host up (dotted quad or name, IPv4 only): 1 with its first address in *address_be, else 0.
int host_udp_lookup(const char* host, uint32_t* address_be);
// A non-blocking IPv4 datagram socket, or -1 (the error code is set).
int32_t host_udp_open();
// Binds the socket to a port of the loopback address (0: the system picks one); the port bound, or -1.
int32_t host_udp_bind_loopback(int32_t socket, uint16_t port);
// One datagram: the bytes sent, or -1.
int32_t host_udp_send(int32_t socket, const void* data, int32_t length, const host_udp_endpoint& to);
// One waiting datagram into buffer: its length, or -1 when nothing is waiting or on an error. A datagram longer
// than size is an error (HOST_UDP_TRUNCATED), its bytes dropped.
int32_t host_udp_receive(int32_t socket, void* buffer, int32_t size, host_udp_endpoint* from);
void host_udp_close(int32_t socket);

// The error of the last failed call above as the socket library's code (10035 would-block, 10054 reset, ...;
// 0 none). The host's own errors without a counterpart give 10000 + their number above 100000.
constexpr int32_t HOST_UDP_TRUNCATED = 10040;  // the message-too-long code
int32_t host_udp_error();
