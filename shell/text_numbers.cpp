// Numbers read from option and configuration texts the way "%d" and "%f" read them, without non-finite values.
#include "shell/text_numbers.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Scans numbers by hand, so that the accepted forms are fixed here, and writes the result only on
// success. The float reader and text_atoi build on the double and integer scanners, so a change to
// either scanner reaches them too.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

int text_scan_int(const char* text, int32_t* value) {
  if (!text) return 0;
  const char* p = text;
  while (blank(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (!digit(*p)) return 0;
  int64_t v = 0;
  for (; digit(*p); ++p) {
    v = v * 10 + (*p - '0');
    // Held at 2147483648, one above the largest int, so that -2147483648 can still be formed; a
    // positive value is lowered by one below.
    if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;  // held, the rest of the digits still read
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  *value = int32_t(v);
  return 1;
}

int text_scan_double(const char* text, double* value, const char** end) {
  if (!text) return 0;
  const char* p = text;
  while (blank(*p)) ++p;
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  int digits = 0;
  while (digit(*p)) ++p, ++digits;
  if (*p == '.') {
    ++p;
    while (digit(*p)) ++p, ++digits;
  }
  if (digits == 0) return 0;
  if (*p == 'e' || *p == 'E') {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    // An exponent counts only when a digit follows: "2e" reads as 2 and *end stays on the "e".
    if (digit(*q)) {
      while (digit(*q)) ++q;
      p = q;
    }
  }
  std::string number(start, p);
  double v = std::strtod(number.c_str(), nullptr);
  if (!std::isfinite(v)) return 0;
  *value = v;
  if (end) *end = p;
  return 1;
}

int text_scan_float(const char* text, float* value, const char** end) {
  double v = 0;
  const char* after = nullptr;
  if (!text_scan_double(text, &v, &after)) return 0;
  float f = float(v);
  // A finite double can still overflow a float: 1e39 passes the scan above and is refused here.
  if (!std::isfinite(f)) return 0;
  *value = f;
  if (end) *end = after;
  return 1;
}

int32_t text_atoi(const char* text) {
  int32_t v = 0;
  return text_scan_int(text, &v) ? v : 0;
}
