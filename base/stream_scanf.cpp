// The game's own scanf: its conversions, widths, size letters and results, byte by byte over a stream.
#include "base/stream_scanf.h"

#include <cstdint>
#include <utility>

#include "base/stream.h"

namespace {

constexpr int32_t DEFAULT_WIDTH = 1000000;  // d i o x X f s [ without a width
constexpr int64_t EXPONENT_CAP = 100000;    // far past where every value is already 0 or infinite

bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The next byte without taking it (it stays pushed back), or -1 at the end; one already in the window is looked at
// here, as stream_peekc would.
int peek(stream* s) {
  if (s->pushed_back != -1) return s->pushed_back;
  if (s->output_read < s->inflate_state.next_out) {
    ++s->position;
    return s->pushed_back = *s->output_read++;
  }
  return stream_peekc(s);
}
// Takes the byte peek just returned; the stream counted it when it was looked at.
void take(stream* s) { s->pushed_back = -1; }

// Bytes consumed from the stream so far: a pushed-back byte is counted by position but not consumed.
uint32_t consumed(const stream* s) { return s->position - (s->pushed_back != -1 ? 1 : 0); }

void skip_space(stream* s) {
  for (int c; (c = peek(s)) >= 0 && is_space(c);) take(s);
}

int digit_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

void store_integer(va_list* args, int flags, int32_t value) {
  if (flags & SCAN_SUPPRESS) return;
  if ((flags & SCAN_HALF) && !(flags & (SCAN_LONG | SCAN_LONG_LONG)))
    *va_arg(*args, int16_t*) = static_cast<int16_t>(value);
  else
    *va_arg(*args, int32_t*) = value;
}

// 10^4096 down to 10^256 in extended precision; 10^128 down to 10^16 as the nearest doubles; the rest exact.
const long double powers_of_ten[] = {
    1e2048L, 1e1024L, 1e512L, 1e256L, 1e128, 1e64, 1e32, 1e16, 1e8L, 1e4L, 1e2L, 1e1L,
};
constexpr long double ten_to_4096 = 1e4096L;

// 10^e for e >= 0, built factor by factor from the largest.
long double power_of_ten(int64_t e) {
  long double p = 1;
  for (; e > 4095; e -= 4096) p *= ten_to_4096;
  for (int bit = 11; bit >= 0; --bit)
    if (e & (int64_t{1} << bit)) p *= powers_of_ten[11 - bit];
  return p;
}

// 10^e and its reciprocal for the exponents numbers in text files carry, worked out once as power_of_ten does.
constexpr int64_t TABLED_POWERS = 64;
struct power_table {
  long double power[TABLED_POWERS];
  long double reciprocal[TABLED_POWERS];
};
const power_table& tabled_powers() {
  static const power_table table = [] {
    power_table t;
    for (int64_t e = 0; e < TABLED_POWERS; ++e) {
      t.power[e] = power_of_ten(e);
      t.reciprocal[e] = 1 / t.power[e];
    }
    return t;
  }();
  return table;
}

// The set of a "[" conversion, from the format text after "["; null when the set has no closing "]", else the
// format position after it.
const char* parse_set(const char* f, bool member[256]) {
  bool invert = false;
  if (*f == '^') {
    invert = true;
    ++f;
  }
  bool in[256] = {};
  const char* start = f;
  while (*f && (*f != ']' || f == start)) {
    uint8_t low = static_cast<uint8_t>(*f);
    if (f[1] == '-' && f[2] && f[2] != ']') {
      uint8_t high = static_cast<uint8_t>(f[2]);
      if (high < low) std::swap(low, high);
      for (int c = low; c <= high; ++c) in[c] = true;
      f += 3;
    } else {
      in[low] = true;
      ++f;
    }
  }
  if (*f != ']') return nullptr;
  for (int c = 0; c < 256; ++c) member[c] = in[c] != invert;
  return f + 1;
}

// A conversion's result when the stream ended where it wanted its first byte.
int ended(int count) { return count > 0 ? count : -1; }

int scan_format(stream* s, const char* f, va_list* args) {
  int count = 0;
  const uint32_t start = consumed(s);
  for (;;) {
    char fc = *f;
    if (fc == 0) return count;
    if (is_space(static_cast<unsigned char>(fc))) {
      skip_space(s);
      ++f;
      continue;
    }
    if (fc != '%') {
      if (peek(s) != static_cast<unsigned char>(fc)) return -1;
      take(s);
      ++f;
      continue;
    }

    // "%", then any mix of width digits, "*" and size letters, then the conversion letter.
    ++f;
    int32_t width = 0;
    int flags = 0;
    for (;; ++f) {
      if (*f >= '0' && *f <= '9') {
        width = width > DEFAULT_WIDTH * 100 ? width : width * 10 + (*f - '0');
      } else if (*f == '*') {
        flags |= SCAN_SUPPRESS;
      } else if (*f == 'h') {
        flags |= SCAN_HALF;
      } else if (*f == 'l') {
        flags |= (flags & SCAN_LONG) ? SCAN_LONG_LONG : SCAN_LONG;
      } else if (*f == 'L' || *f == 'q') {
        flags |= SCAN_LONG_LONG;
      } else {
        break;
      }
    }
    char letter = *f++;

    int result;
    switch (letter) {
      case '%':
        if (peek(s) != '%') return -1;
        take(s);
        continue;
      case 'n':
        store_integer(args, flags, static_cast<int32_t>(consumed(s) - start));
        continue;
      case 'd': case 'i': case 'o': case 'x': case 'X': case 'f': case 's':
        skip_space(s);
        if (peek(s) < 0) return ended(count);
        break;
      case 'c': case '[':
        if (peek(s) < 0) return ended(count);
        break;
      default:
        return count;
    }

    switch (letter) {
      case 'd': result = scan_integer(s, args, 10, width, flags); break;
      case 'i': result = scan_integer(s, args, 0, width, flags); break;
      case 'o': result = scan_integer(s, args, 8, width, flags); break;
      case 'x': case 'X': result = scan_integer(s, args, 16, width, flags); break;
      case 'f': result = scan_float(s, args, width, flags); break;
      case 's': {
        char* out = (flags & SCAN_SUPPRESS) ? nullptr : va_arg(*args, char*);
        if (width == 0) width = DEFAULT_WIDTH;
        for (int c; width > 0 && (c = peek(s)) >= 0 && !is_space(c); --width) {
          take(s);
          if (out) *out++ = static_cast<char>(c);
        }
        if (out) *out = 0;
        result = 1;
        break;
      }
      case 'c': {
        char* out = (flags & SCAN_SUPPRESS) ? nullptr : va_arg(*args, char*);
        if (width == 0) width = 1;
        result = 1;
        for (; width > 0; --width) {
          int c = stream_getc(s);
          if (c < 0) {
            result = -1;
            break;
          }
          if (out) *out++ = static_cast<char>(c);
        }
        break;
      }
      default: {  // '['
        bool member[256];
        const char* after = parse_set(f, member);
        if (!after) return count;
        f = after;
        char* out = (flags & SCAN_SUPPRESS) ? nullptr : va_arg(*args, char*);
        if (width == 0) width = DEFAULT_WIDTH;
        int32_t taken = 0;
        for (int c; taken < width && (c = peek(s)) >= 0 && member[c]; ++taken) {
          take(s);
          if (out) *out++ = static_cast<char>(c);
        }
        if (out) *out = 0;
        result = taken > 0 ? 1 : 0;
        break;
      }
    }
    if (result < 0) return ended(count);
    if (result == 0) return count;
    if (!(flags & SCAN_SUPPRESS)) ++count;
  }
}

}  // namespace

int stream_scanf(stream* s, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int result = scan_format(s, format, &args);
  va_end(args);
  return result;
}

int scan_integer(stream* s, va_list* args, int base, int32_t width, int flags) {
  if (width <= 0) width = DEFAULT_WIDTH;
  int c = peek(s);
  if (c < 0) return -1;
  bool negative = false;
  if (c == '-' || c == '+') {
    negative = c == '-';
    take(s);
    --width;
    c = peek(s);
  }
  bool digit_read = false;
  if (base == 0) {
    if (width <= 0) return 0;
    if (c >= '1' && c <= '9') {
      base = 10;
    } else if (c == '0') {
      take(s);
      --width;
      base = 8;
      digit_read = true;
      c = peek(s);
      if (width > 0 && (c == 'x' || c == 'X')) {
        take(s);
        --width;
        base = 16;
        digit_read = false;
        c = peek(s);
      }
    } else {
      return 0;
    }
  }
  uint32_t value = 0;
  for (; width > 0 && c >= 0; --width) {
    int digit = digit_value(c);
    if (digit >= base) break;
    take(s);
    value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
    digit_read = true;
    c = peek(s);
  }
  if (!digit_read) return 0;
  if (negative) value = 0u - value;
  store_integer(args, flags, static_cast<int32_t>(value));
  return 1;
}

int scan_float(stream* s, va_list* args, int32_t width, int flags) {
  if (width <= 0) width = DEFAULT_WIDTH;
  int c = peek(s);
  if (c < 0) return -1;
  bool negative = false;
  if (c == '-' || c == '+') {
    negative = c == '-';
    take(s);
    c = peek(s);
  }
  // The digits gather in a whole number while it stays below 2^64, where every step of the extended-precision sum
  // mantissa * 10 + digit is exact: the same value, then, as summing in extended precision from the first digit.
  constexpr uint64_t EXACT_DIGITS_BELOW = (UINT64_MAX - 9) / 10;
  uint64_t whole = 0;
  bool whole_exact = true;  // the digits so far are in whole; once false, in mantissa
  long double mantissa = 0;
  int64_t exponent = 0;
  bool present = false, point = false;
  int32_t left = width - 1;  // the mantissa takes at most width - 1 bytes
  for (; left > 0 && c >= 0; --left) {
    if (c >= '0' && c <= '9') {
      if (whole_exact && whole <= EXACT_DIGITS_BELOW) {
        whole = whole * 10 + static_cast<uint64_t>(c - '0');
      } else {
        if (whole_exact) mantissa = static_cast<long double>(whole);
        whole_exact = false;
        mantissa = mantissa * 10 + (c - '0');
      }
      if (point) --exponent;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    take(s);
    present = true;
    c = peek(s);
  }
  int32_t remaining = left + 1;  // the width the mantissa left
  if (remaining > 0 && (c == 'e' || c == 'E')) {
    take(s);
    c = peek(s);
    bool exponent_negative = false;
    if (c == '-' || c == '+') {
      exponent_negative = c == '-';
      take(s);
      c = peek(s);
    }
    int64_t written = 0;
    for (int32_t digits = remaining - 1; digits > 0 && c >= '0' && c <= '9'; --digits) {
      take(s);
      if (written < EXPONENT_CAP) written = written * 10 + (c - '0');
      c = peek(s);
    }
    exponent += exponent_negative ? -written : written;
  }
  if (!present) return 0;
  if (whole_exact) mantissa = static_cast<long double>(whole);

  long double value = 0;
  if (mantissa != 0) {  // a zero mantissa stays zero, however large the exponent
    int64_t e = exponent < 0 ? -exponent : exponent;
    if (e > EXPONENT_CAP) e = EXPONENT_CAP;
    if (e < TABLED_POWERS) {
      const power_table& t = tabled_powers();
      value = exponent >= 0 ? mantissa * t.power[e] : mantissa * t.reciprocal[e];
    } else {
      long double p = power_of_ten(e);
      value = exponent >= 0 ? mantissa * p : mantissa * (1 / p);
    }
  }
  if (negative) value = -value;
  if (!(flags & SCAN_SUPPRESS)) {
    if (flags & SCAN_LONG_LONG)
      *va_arg(*args, long double*) = value;
    else if (flags & SCAN_LONG)
      *va_arg(*args, double*) = static_cast<double>(value);
    else
      *va_arg(*args, float*) = static_cast<float>(value);
  }
  return 1;
}

int32_t stream_scan_int(stream* s) {
  int32_t value;
  return stream_scanf(s, "%d", &value) == 1 ? value : INT32_MIN;
}

void stream_skip_comments(stream* s) {
  for (;;) {
    uint32_t before = consumed(s);
    int32_t ignored;
    stream_scanf(s, " #%*[^\n]%n", &ignored);
    if (consumed(s) == before) return;
  }
}
