// Reading a gzip member through a stream: our own header reader over zlib's raw inflation.
#pragma once
#include <cstdint>

struct stream;

// Reads the member's header from the stream's source and starts inflation; 1 when accepted, else 0 (the caller closes
// the source; no inflation state is left). The source must stand at the member's first byte; length_limit is the
// most compressed bytes the member may take.
int stream_gzip_begin(stream* s);

// Decompressed bytes stored, 0..n; fewer than n only at the end of the data. Damaged or cut data, and a trailer whose
// CRC-32 or length does not match, end the data early, set s->damaged and log a line.
uint32_t stream_inflate_read(stream* s, void* buffer, uint32_t n);

// Ends the inflation (close).
void stream_gzip_end(stream* s);
