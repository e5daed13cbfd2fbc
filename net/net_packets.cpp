// The client's datagrams written byte by byte and the bounded reader of the server's.
#include "net/net_packets.h"

#include <cstring>

#include "base/ripemd160.h"

// Writes the client's datagrams at fixed byte offsets and reads the server's through a cursor that
// stops at the end. Integers are split and joined by shifts, so the wire layout does not depend on
// the host's byte order or alignment. A failed read moves the cursor to the end and sets
// short_read, which no later read clears, so a caller can make several reads and test the flag
// once.
void net_put_u32(uint8_t* at, uint32_t v) {
  at[0] = uint8_t(v);
  at[1] = uint8_t(v >> 8);
  at[2] = uint8_t(v >> 16);
  at[3] = uint8_t(v >> 24);
}

uint32_t net_get_u32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

net_reader net_reader_of(const uint8_t* data, int32_t length, int32_t from) {
  return {data, length < 0 ? 0 : length, from, false};
}

uint32_t net_read_u32(net_reader* r) {
  // Subtracting keeps a large cursor from overflowing, as r->at + 4 could. With length 10 and at
  // 7, 3 bytes remain and the read fails.
  if (r->at < 0 || r->length - r->at < 4) {
    r->short_read = true;
    r->at = r->length;
    return 0;
  }
  const uint32_t v = net_get_u32(r->data + r->at);
  r->at += 4;
  return v;
}

uint16_t net_read_u16(net_reader* r) {
  if (r->at < 0 || r->length - r->at < 2) {
    r->short_read = true;
    r->at = r->length;
    return 0;
  }
  const uint16_t v = uint16_t(r->data[r->at] | r->data[r->at + 1] << 8);
  r->at += 2;
  return v;
}

void net_read_bytes(net_reader* r, uint8_t* out, int32_t n) {
  // Unlike the integer reads, a short read keeps what there is: n = 8 with 5 bytes left gives
  // those 5 and 3 zeros.
  std::memset(out, 0, size_t(n));
  const int32_t left = r->length - r->at;
  if (left < n) {
    r->short_read = true;
    if (left > 0) std::memcpy(out, r->data + r->at, size_t(left));
    r->at = r->length;
    return;
  }
  std::memcpy(out, r->data + r->at, size_t(n));
  r->at += n;
}

int32_t net_write_hello(uint8_t out[13], bool password) {
  std::memset(out, 0, 13);
  out[0] = 0;
  out[1] = password ? 1 : 0;
  net_put_u32(out + 9, 16);
  return 13;
}

uint32_t net_password_proof(const char* password, uint32_t id) {
  // A null password gives proof 0 without hashing, while an empty one still hashes the id bytes.
  if (!password) return 0;
  ripemd160_context c;
  ripemd160_init(&c);
  ripemd160_update(&c, password, std::strlen(password));
  uint8_t le[4];
  net_put_u32(le, id);
  ripemd160_update(&c, le, 4);
  ripemd160_final(&c);
  return uint32_t(c.digest[3]) | uint32_t(c.digest[2]) << 8 | uint32_t(c.digest[1]) << 16 |
         uint32_t(c.digest[0]) << 24;
}

int32_t net_write_client_info(uint8_t* out, uint32_t slot, uint32_t id, uint32_t proof, const char* rider_info) {
  std::memset(out, 0, NET_CLIENT_INFO_HEADER);
  out[0] = 3;
  net_put_u32(out + 1, slot);
  net_put_u32(out + 5, id);
  net_put_u32(out + 9, proof);
  size_t n = rider_info ? std::strlen(rider_info) : 0;
  // The text is copied without its terminator, so only the returned length marks its end.
  if (n > 981) n = 981;
  if (n) std::memcpy(out + NET_CLIENT_INFO_HEADER, rider_info, n);
  return NET_CLIENT_INFO_HEADER + int32_t(n);
}

int32_t net_write_short(uint8_t out[13], uint8_t type, uint32_t slot, uint32_t id, uint32_t value) {
  out[0] = type;
  net_put_u32(out + 1, slot);
  net_put_u32(out + 5, id);
  net_put_u32(out + 9, value);
  return 13;
}

int32_t net_write_bike_ack(uint8_t out[17], uint32_t slot, uint32_t id, uint32_t race_id, uint32_t last_slot) {
  // The shared 13-byte start goes first, and the extra field follows at byte 13.
  net_write_short(out, 7, slot, id, race_id);
  net_put_u32(out + 13, last_slot);
  return 17;
}

int32_t net_write_state(uint8_t out[60], uint32_t slot, uint32_t id, uint32_t race_id, uint32_t last_server_tick,
                        uint32_t tick, const uint8_t frame[39]) {
  net_write_short(out, 11, slot, id, race_id);
  net_put_u32(out + 13, last_server_tick);
  net_put_u32(out + 17, tick);
  // The frame fills bytes 21 to 59, which completes the 60.
  std::memcpy(out + 21, frame, 39);
  return 60;
}

int32_t net_write_disconnect(uint8_t out[9], uint32_t slot, uint32_t id) {
  out[0] = 15;
  net_put_u32(out + 1, slot);
  net_put_u32(out + 5, id);
  return 9;
}
