// Gzip members read through a stream: header parsing, raw inflation into the 1 KiB window and the trailer check.
#include "base/gzip_member.h"

#include <algorithm>
#include <cstring>

#include "base/scram_reader.h"
#include "base/stream.h"
#include "platform/quav_log.h"

namespace {

enum gzip_flag : uint8_t { FLAG_HEADER_CRC = 2, FLAG_EXTRA = 4, FLAG_NAME = 8, FLAG_COMMENT = 16, FLAG_RESERVED = 0xE0 };

// Compressed bytes from the stream's source, no more than the member has left.
uint32_t read_compressed(stream* s, uint8_t* out, uint32_t want) {
  uint32_t left = s->compressed_limit - s->compressed_count;
  if (want > left) want = left;
  if (want == 0) return 0;
  uint32_t got = s->is_enciphered ? scram_read(s->enciphered_reader, out, want)
                                  : static_cast<uint32_t>(std::fread(out, 1, want, s->file));
  s->compressed_count += got;
  return got;
}

void refill_input(stream* s) {
  s->inflate_state.next_in = s->input_buffer;
  s->inflate_state.avail_in = read_compressed(s, s->input_buffer, STREAM_INPUT_BYTES);
}

// The length of the member header at the start of bytes, or 0 when it is not acceptable.
uint32_t header_length(const uint8_t* bytes, uint32_t n) {
  if (n < 3 || bytes[0] != 31 || bytes[1] != 139 || bytes[2] != 8) return 0;
  uint8_t flags = n > 3 ? bytes[3] : 0;
  if (flags & FLAG_RESERVED) return 0;
  uint32_t at = std::min<uint32_t>(n, 10);  // flags, modification time, extra flags and system end where the bytes end
  if (flags & FLAG_EXTRA) {
    if (n - at < 2) return 0;
    uint32_t extra = bytes[at] | static_cast<uint32_t>(bytes[at + 1]) << 8;
    at += 2;
    if (n - at < extra) return 0;
    at += extra;
  }
  for (uint8_t text_flag : {FLAG_NAME, FLAG_COMMENT}) {
    if (!(flags & text_flag)) continue;
    while (at < n && bytes[at] != 0) ++at;
    if (at < n) ++at;
  }
  if (flags & FLAG_HEADER_CRC) {
    if (n - at < 2) return 0;
    at += 2;
  }
  return at;
}

// The next compressed byte after the deflate data, or -1 when the member has no more.
int trailer_byte(stream* s) {
  z_stream& z = s->inflate_state;
  if (z.avail_in == 0) refill_input(s);
  if (z.avail_in == 0) return -1;
  --z.avail_in;
  return *z.next_in++;
}

// Ends the data as damaged: what the window holds undelivered is dropped, so the reader sees the data end early.
void end_damaged(stream* s, const char* why) {
  s->at_end = 1;
  s->damaged = 1;
  s->inflate_state.next_out = s->output_read;
  quav_log("Damaged gzip data: %s\n", why);
}

// The end code came: the trailer's CRC-32 and length must match what was inflated.
void check_trailer(stream* s) {
  uint8_t trailer[8];
  for (uint8_t& b : trailer) {
    int c = trailer_byte(s);
    if (c < 0) return end_damaged(s, "trailer cut off");
    b = static_cast<uint8_t>(c);
  }
  uint32_t crc = trailer[0] | trailer[1] << 8 | trailer[2] << 16 | static_cast<uint32_t>(trailer[3]) << 24;
  uint32_t length = trailer[4] | trailer[5] << 8 | trailer[6] << 16 | static_cast<uint32_t>(trailer[7]) << 24;
  s->at_end = 1;
  if (crc != s->gzip_crc) end_damaged(s, "CRC-32 does not match");
  else if (length != s->gzip_length) end_damaged(s, "length does not match");
}

// Inflates until the window is full or the data ends.
void fill_window(stream* s) {
  z_stream& z = s->inflate_state;
  while (z.avail_out > 0) {
    if (z.avail_in == 0) refill_input(s);
    uint8_t* before = z.next_out;
    int code = inflate(&z, Z_NO_FLUSH);
    uInt made = static_cast<uInt>(z.next_out - before);
    s->gzip_crc = static_cast<uint32_t>(crc32(s->gzip_crc, before, made));
    s->gzip_length += made;
    if (code == Z_STREAM_END) return check_trailer(s);
    // Z_BUF_ERROR here means no progress with the input exhausted: the member was cut off.
    if (code != Z_OK) return end_damaged(s, code == Z_BUF_ERROR ? "cut off" : "bad deflate data");
  }
}

}  // namespace

int stream_gzip_begin(stream* s) {
  s->compressed_limit = s->length_limit;
  s->length_limit = STREAM_WHOLE_FILE;
  s->compressed_count = 0;
  s->at_end = 0;
  s->damaged = 0;
  s->gzip_crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
  s->gzip_length = 0;
  z_stream& z = s->inflate_state;
  std::memset(&z, 0, sizeof z);  // zlib's own allocator
  z.next_out = s->output_buffer;
  z.avail_out = STREAM_OUTPUT_BYTES;
  s->output_read = s->output_buffer;

  uint32_t got = read_compressed(s, s->input_buffer, STREAM_INPUT_BYTES);
  uint32_t header = header_length(s->input_buffer, got);
  if (header == 0) return 0;
  z.next_in = s->input_buffer + header;
  z.avail_in = got - header;
  if (inflateInit2(&z, -15) != Z_OK) {
    std::memset(&z, 0, sizeof z);
    z.next_out = s->output_buffer;
    return 0;
  }
  return 1;
}

uint32_t stream_inflate_read(stream* s, void* buffer, uint32_t n) {
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint32_t total = 0;
  z_stream& z = s->inflate_state;
  for (;;) {
    uint32_t ready = static_cast<uint32_t>(z.next_out - s->output_read);
    if (n <= ready) {
      std::memcpy(out + total, s->output_read, n);
      s->output_read += n;
      return total + n;
    }
    std::memcpy(out + total, s->output_read, ready);
    s->output_read += ready;
    total += ready;
    n -= ready;
    if (s->at_end) return total;
    if (n >= STREAM_OUTPUT_BYTES) {
      // A large read skips the window: inflate straight into the caller's buffer, the window staying empty.
      uint8_t* window_end = z.next_out;
      uInt window_room = z.avail_out;
      z.next_out = out + total;
      z.avail_out = n;
      fill_window(s);
      uint32_t made = s->damaged ? 0 : static_cast<uint32_t>(z.next_out - (out + total));
      z.next_out = window_end;
      z.avail_out = window_room;
      s->output_read = window_end;
      if (s->damaged) return total;  // like the window's bytes, these are dropped
      total += made;
      n -= made;
      continue;
    }
    if (z.avail_out == 0) {
      z.next_out = s->output_buffer;
      z.avail_out = STREAM_OUTPUT_BYTES;
      s->output_read = s->output_buffer;
    }
    fill_window(s);
  }
}

void stream_gzip_end(stream* s) {
  if (s->inflate_state.state) inflateEnd(&s->inflate_state);
  s->inflate_state.state = nullptr;
}
