// The game's own scanf over a stream, used to parse every text description file.
#pragma once
#include <cstdarg>
#include <cstdint>

struct stream;

// Size and suppression flags of one conversion, as scan_integer and scan_float take them.
constexpr int SCAN_SUPPRESS = 1;   // "*": convert, store nothing, count nothing
constexpr int SCAN_HALF = 2;       // "h": integers store 16 bits
constexpr int SCAN_LONG = 4;       // "l": floats store double; integers still 32 bits
constexpr int SCAN_LONG_LONG = 8;  // "ll", "L" or "q": floats store 80-bit long double; integers still 32 bits

// Conversions: d i o x X (integers), f (floating), s c [ (bytes), n (bytes consumed so far), %. Any other letter ends
// the scan. The byte that ends a directive stays pushed back in the stream. Returns the number of conversions stored;
// -1 when a literal byte of the format did not match, or when the stream ended before the first conversion.
int stream_scanf(stream* s, const char* format, ...);

// One integer in base 10, 8 or 16, or 0 to let a "0x" or "0" prefix choose; width 0 means no limit. The value is
// stored through the next pointer of args unless flags hold SCAN_SUPPRESS. 1 when read, 0 when no number was
// there (a sign or prefix stays consumed), -1 at the end of the stream.
int scan_integer(stream* s, va_list* args, int base, int32_t width, int flags);
// One floating value: sign, digits with at most one ".", an exponent after "e" or "E". The same results.
int scan_float(stream* s, va_list* args, int32_t width, int flags);

int32_t stream_scan_int(stream* s);      // the value of one "%d", or INT32_MIN when none was read
void stream_skip_comments(stream* s);    // passes over white space and lines that begin with "#"
