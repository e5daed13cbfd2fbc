// The buffered stream record behind every file the game reads or writes, and its open, close, read and write operations.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <cstdio>

struct scram_reader;
struct host_file_writer;

constexpr uint32_t STREAM_WHOLE_FILE = 2147483647u;  // length_limit of a whole file; the most bytes a stream delivers
constexpr int STREAM_INPUT_BYTES = 16384;            // compressed input buffered per gzip refill
constexpr int STREAM_OUTPUT_BYTES = 32768;           // decompressed window served to reads smaller than it

struct stream {
  FILE* file;              // the file holding the bytes: the file itself or the archive holding the member; null once closed
  int64_t base_offset;     // offset in file of the stream's first byte: 0 for a whole file, the member's offset in an archive
  uint32_t length_limit;   // bytes reads may take from a plain or enciphered stream; STREAM_WHOLE_FILE for a whole file
                           // or a gzip stream, the member's size for an archive member
  uint32_t position;       // bytes delivered so far (decompressed/deciphered ones for such streams), a pushed-back byte included
  int32_t pushed_back;     // byte 0..255 looked at but not consumed, or -1 for none; every read delivers it first
  int32_t is_gzip;         // 1: the bytes are a gzip member, read through the inflater
  int32_t is_enciphered;   // 1: the bytes come through enciphered_reader (with is_gzip: deciphered bytes are gzip)
  uint32_t compressed_limit;  // gzip only: compressed bytes the member may take from its source
  uint32_t compressed_count;  // gzip only: compressed bytes taken so far, <= compressed_limit
  int32_t at_end;             // gzip only: 1 once the compressed data ended (its end code, damage or a cut member)
  z_stream inflate_state;     // zlib's raw inflation (gzip only); its next_out is the end of the undelivered window
                              // bytes, on a plain stream too
  uint8_t input_buffer[STREAM_INPUT_BYTES];    // compressed input; inflate_state.next_in/avail_in point into it
  uint8_t output_buffer[STREAM_OUTPUT_BYTES];  // decompressed window; on a plain stream the bytes read ahead of
                                               // position (its file stands that many bytes further on)
  uint8_t* output_read;                        // next undelivered byte of output_buffer, <= inflate_state.next_out
  scram_reader* enciphered_reader;             // the deciphering reader, or null
  // Added beside the stored fields:
  uint32_t gzip_crc;       // gzip only: CRC-32 of every byte inflated so far, checked against the member's trailer
  uint32_t gzip_length;    // gzip only: bytes inflated so far (mod 2^32), checked against the trailer
  int32_t damaged;         // 1 when the gzip data was found damaged, cut off, or its trailer did not match; reads then end
  char* replace_path;      // writing with "w": the heap path the finished file replaces at close, else null
  char* temp_path;         // writing with "w": the heap path of the temporary beside replace_path, else null
  host_file_writer* writer;  // writing behind (stream_write_behind): the thread that alone writes to file, else null
};

// Opening and closing. Names beginning with "@" are data names found through the search folders and the file index;
// others are plain paths. Read-only modes ("r" without "+") also try the name followed by ".gz", ".scram" and
// ".gz.scram". A mode may start with "~" to keep a numbered backup ("name.~N~") of the file it replaces.
stream* file_open(const char* name, const char* mode);  // null when the file cannot be opened
// Opens a recording (a demo, the audio recording): a stream written over a long time, in place, never through a
// temporary, so what each stream_flush pushed out stays in the file if the game stops before the close. The file
// ("@" names in the user folder, as "w" does) is emptied at the open; only regular files are opened.
stream* file_open_recording(const char* name);  // "wb" in place; null when the file cannot be opened
int stream_open_recording(stream* s, const char* name);  // fills a record; 1 or 0
// Ends inflation, frees the enciphered reader, closes the file and frees the record. A file written with "w" replaces
// the old one only now; 1 when every write reached the file, 0 when one failed (the old file is then kept).
int file_close(stream* s);
int stream_close(stream* s);                               // file_close without freeing the record; file becomes null
int file_rename(const char* old_name, const char* new_name);  // "@" names in the user folder; 1 on success
int stream_open(stream* s, const char* name, const char* mode);       // fills a record; 1 or 0
int stream_open_path(stream* s, const char* path, const char* mode);  // one plain path and its fallbacks; 1 or 0
// Takes over f, an open file standing at offset, as a reading stream of at most limit bytes (a gzip member's
// compressed bytes), starting the enciphered reader and the gzip member as the flags ask. 1, or 0 with f closed.
int stream_attach(stream* s, FILE* f, int64_t offset, uint32_t limit, int32_t is_gzip, int32_t is_enciphered);

// Reading: the pushed-back byte first, then the gzip layer, the enciphered reader or the file. Errors read as the end.
int stream_getc_slow(stream* s);                     // stream_getc's every case; the fast one is inline below
// Next byte 0..255, or -1 at the end. A byte already in the window (inflated, or read ahead from a plain file) is
// served inline.
inline int stream_getc(stream* s) {
  if (s->pushed_back == -1 && s->output_read < s->inflate_state.next_out) {
    ++s->position;
    return *s->output_read++;
  }
  return stream_getc_slow(s);
}
int stream_peekc(stream* s);                         // next byte or -1, left pushed back
char* stream_gets(stream* s, char* buffer, int n);   // next line with its newline; null when already at the end
uint32_t stream_read(stream* s, void* buffer, uint32_t n);  // bytes stored, 0..n

// Writing goes straight to the plain file, or, on a stream writing behind, to the thread that writes it.
int stream_putc(stream* s, int byte);                      // 1 when written
int stream_puts(stream* s, const char* text);              // non-negative, or -1 on error
uint32_t stream_write(stream* s, const void* bytes, uint32_t n);  // bytes written
int stream_printf(stream* s, const char* format, ...) __attribute__((format(printf, 2, 3)));
int stream_seek(stream* s, uint32_t offset);  // plain streams only, offset < length_limit; 1 when moved there
// The standard library's flush result (0, or EOF on an error). On a stream writing behind the bytes are already on
// their way and nothing waits: EOF once one of its writes failed.
int stream_flush(stream* s);
// From now on the plain stream s, open for writing, hands what it is given to a thread of its own, which writes and
// flushes it within HOST_FILE_WRITER_PERIOD_MS (4 ms), so that a write costs the caller no system call; the close
// waits for the thread. A recording keeps its promise so: a game that dies loses only the last few milliseconds.
// 1 when the thread started; 0 leaves the stream writing as before.
int stream_write_behind(stream* s);
// stream_flush that waits, on a stream writing behind, until its thread has written every byte it was handed.
int stream_flush_wait(stream* s);
