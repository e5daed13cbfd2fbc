// The datagrams the client sends, written byte by byte (little-endian), and the bounded reads of the ones it
// receives: a field beyond the datagram's end reads as absent, never from older bytes.
#pragma once
#include <cstdint>

constexpr int32_t NET_HELLO_BYTES = 13;
constexpr int32_t NET_CLIENT_INFO_HEADER = 41;
constexpr int32_t NET_STATE_BYTES = 60;
constexpr int32_t NET_SEND_BYTES_MAX = NET_CLIENT_INFO_HEADER + 981;

void net_put_u32(uint8_t* at, uint32_t v);
uint32_t net_get_u32(const uint8_t* at);

// A received datagram and a cursor over it.
struct net_reader {
  const uint8_t* data;
  int32_t length;  // bytes of the datagram, >= 0
  int32_t at;      // next byte to read
  bool short_read; // set when a read reached past the end
};
net_reader net_reader_of(const uint8_t* data, int32_t length, int32_t from);
uint32_t net_read_u32(net_reader* r);  // 0 and short_read when fewer than 4 bytes remain
uint16_t net_read_u16(net_reader* r);
// Copies n bytes (zeroed past the end, short_read set).
void net_read_bytes(net_reader* r, uint8_t* out, int32_t n);

// Client packets; each returns its length. slot and id are the client's own.
int32_t net_write_hello(uint8_t out[13], bool password);
// The password proof: the first four bytes of the digest of the password followed by the id (four
// little-endian bytes), reversed into one little-endian number (byte 9 of the packet holds digest byte 3).
uint32_t net_password_proof(const char* password, uint32_t id);
// Rider info is cut at 981 characters; out holds NET_SEND_BYTES_MAX bytes.
int32_t net_write_client_info(uint8_t* out, uint32_t slot, uint32_t id, uint32_t proof, const char* rider_info);
int32_t net_write_short(uint8_t out[13], uint8_t type, uint32_t slot, uint32_t id, uint32_t value);  // 13 bytes
int32_t net_write_bike_ack(uint8_t out[17], uint32_t slot, uint32_t id, uint32_t race_id, uint32_t last_slot);
int32_t net_write_state(uint8_t out[60], uint32_t slot, uint32_t id, uint32_t race_id, uint32_t last_server_tick,
                        uint32_t tick, const uint8_t frame[39]);
int32_t net_write_disconnect(uint8_t out[9], uint32_t slot, uint32_t id);
