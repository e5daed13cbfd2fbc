// Byte, line and block reads, the writes, seeking and flushing of an open stream.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/gzip_member.h"
#include "base/scram_reader.h"
#include "base/stream.h"
#include "platform/host/host_file_writer.h"
#include "platform/quav_check.h"

namespace {

// Bytes of a plain stream read ahead into the window and not yet delivered.
uint32_t read_ahead(const stream* s) { return static_cast<uint32_t>(s->inflate_state.next_out - s->output_read); }

// Refills the window of a plain stream from its file with what the window holds, never past length_limit;
// 1 when bytes came. A plain stream's file stands read_ahead bytes past position.
int refill_plain(stream* s) {
  s->output_read = s->inflate_state.next_out = s->output_buffer;
  if (s->position >= s->length_limit) return 0;
  uint32_t want = s->length_limit - s->position;
  if (want > STREAM_OUTPUT_BYTES) want = STREAM_OUTPUT_BYTES;
  const size_t got = std::fread(s->output_buffer, 1, want, s->file);
  s->inflate_state.next_out = s->output_buffer + got;
  return got > 0;
}

// One byte from the source the stream reads through, or -1 at its end; counts it in position.
int take_byte(stream* s) {
  int c = -1;
  if (s->is_gzip) {
    if (s->output_read < s->inflate_state.next_out) {
      c = *s->output_read++;
    } else {
      uint8_t b;
      if (stream_inflate_read(s, &b, 1) == 1) c = b;
    }
  } else if (s->is_enciphered) {
    uint8_t b;
    if (scram_read(s->enciphered_reader, &b, 1) == 1) c = b;
  } else if (s->output_read < s->inflate_state.next_out || refill_plain(s)) {
    c = *s->output_read++;
  }
  if (c >= 0) ++s->position;
  return c;
}

}  // namespace

int stream_getc_slow(stream* s) {
  if (s->pushed_back != -1) {
    int c = s->pushed_back;
    s->pushed_back = -1;
    return c;
  }
  return take_byte(s);
}

int stream_peekc(stream* s) {
  if (s->pushed_back != -1) return s->pushed_back;
  s->pushed_back = take_byte(s);
  return s->pushed_back;
}

char* stream_gets(stream* s, char* buffer, int n) {
  QUAV_CHECK(buffer != nullptr || n <= 0);
  if (n <= 1) {
    if (n == 1) buffer[0] = 0;
    return buffer;
  }
  int stored = 0;
  while (stored < n - 1) {
    int c = stream_getc(s);
    if (c < 0) {
      if (stored == 0) return nullptr;
      break;
    }
    buffer[stored++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[stored] = 0;
  return buffer;
}

uint32_t stream_read(stream* s, void* buffer, uint32_t n) {
  QUAV_CHECK(s != nullptr && s->pushed_back >= -1 && s->pushed_back <= 255);
  if (n == 0) return 0;
  QUAV_CHECK(buffer != nullptr);
  uint8_t* out = static_cast<uint8_t*>(buffer);
  uint32_t first = 0;
  if (s->pushed_back != -1) {
    out[0] = static_cast<uint8_t>(s->pushed_back);
    s->pushed_back = -1;
    first = 1;
    ++out;
    --n;
  }
  uint32_t room = s->length_limit > s->position ? s->length_limit - s->position : 0;
  if (n > room) n = room;
  uint32_t got = 0;
  if (n > 0) {
    if (s->is_gzip) {
      got = stream_inflate_read(s, out, n);
    } else if (s->is_enciphered) {
      got = scram_read(s->enciphered_reader, out, n);
    } else {
      got = read_ahead(s) < n ? read_ahead(s) : n;
      if (got > 0) std::memcpy(out, s->output_read, got);
      s->output_read += got;
      if (got < n) got += static_cast<uint32_t>(std::fread(out + got, 1, n - got, s->file));
    }
  }
  s->position += got;
  return got + first;
}

int stream_putc(stream* s, int byte) {
  if (s->writer) {
    const unsigned char b = static_cast<unsigned char>(byte);
    host_file_writer_hand(s->writer, &b, 1);
    return 1;
  }
  return std::fputc(byte, s->file) != EOF;
}

int stream_puts(stream* s, const char* text) {
  if (s->writer) {
    host_file_writer_hand(s->writer, text, std::strlen(text));
    return 1;
  }
  int r = std::fputs(text, s->file);
  return r < 0 ? -1 : r;
}

uint32_t stream_write(stream* s, const void* bytes, uint32_t n) {
  QUAV_CHECK(s->file != nullptr && (n == 0 || bytes != nullptr));
  if (s->writer) {
    host_file_writer_hand(s->writer, bytes, n);
    return n;
  }
  return static_cast<uint32_t>(std::fwrite(bytes, 1, n, s->file));
}

int stream_printf(stream* s, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n;
  if (s->writer) {
    // Formatted here, then handed over: into the line on the stack, or once more into the heap when longer.
    char line[512];
    va_list again;
    va_copy(again, args);
    n = std::vsnprintf(line, sizeof line, format, args);
    if (n >= 0 && size_t(n) < sizeof line) {
      host_file_writer_hand(s->writer, line, size_t(n));
    } else if (n >= 0) {
      char* text = static_cast<char*>(std::malloc(size_t(n) + 1));
      if (text) {
        std::vsnprintf(text, size_t(n) + 1, format, again);
        host_file_writer_hand(s->writer, text, size_t(n));
        std::free(text);
      } else {
        n = -1;
      }
    }
    va_end(again);
  } else {
    n = std::vfprintf(s->file, format, args);
  }
  va_end(args);
  return n;
}

int stream_seek(stream* s, uint32_t offset) {
  if (s->writer || s->is_gzip || s->is_enciphered || offset >= s->length_limit) return 0;
  s->pushed_back = -1;
  if (std::fseek(s->file, static_cast<long>(s->base_offset + offset), SEEK_SET) != 0) return 0;
  s->output_read = s->inflate_state.next_out = s->output_buffer;  // what was read ahead lay elsewhere
  s->position = offset;
  return 1;
}

int stream_flush(stream* s) {
  if (s->writer) return host_file_writer_ok(s->writer) ? 0 : EOF;
  return std::fflush(s->file);
}

int stream_flush_wait(stream* s) {
  if (s->writer) return host_file_writer_wait(s->writer) ? 0 : EOF;
  return std::fflush(s->file);
}
