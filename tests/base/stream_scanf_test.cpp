// The game's scanf: conversions, widths, size letters and results as tables of cases over memory streams, the
// byte left pushed back after each directive, comment skipping and a gzip-backed stream.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/stream.h"
#include "base/stream_scanf.h"
#include "data_tree.h"

namespace {

// A reading stream over bytes in memory, optionally as a gzip member.
struct memory_stream {
  // fmemopen reads straight out of this string, so it must outlive the FILE. The destructor body
  // closes the stream before the members are destroyed, which keeps that order.
  std::string bytes;
  std::unique_ptr<stream> record = std::make_unique<stream>();
  // Stays null when opening or attaching failed, so tests check it before use and the destructor
  // closes only what was attached.
  stream* s = nullptr;

  explicit memory_stream(std::string data, int32_t gzip = 0) : bytes(std::move(data)) {
    FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
    if (f && stream_attach(record.get(), f, 0, STREAM_WHOLE_FILE, gzip, 0)) s = record.get();
  }
  ~memory_stream() {
    if (s) stream_close(s);
  }
  // Everything not yet read, the pushed-back byte first.
  std::string rest() {
    // Drains the stream, so a test calls this after its other reads. The int keeps byte 0xff apart
    // from the negative value that ends the loop.
    std::string out;
    for (int c; (c = stream_getc(s)) >= 0;) out += static_cast<char>(c);
    return out;
  }
};

// A value none of the cases reads, so an argument still holding it was not stored to.
constexpr int32_t UNSET = -777;

TEST(StreamScanf, IntegerConversions) {
  struct {
    const char* format;
    const char* input;
    // A literal that does not match gives -1 even after a stored value: "%d,%d" on "5;6" stores 5
    // and returns -1. A conversion that finds no digits gives the count so far, 1 for "%d %d" on
    // "5 x". Input that ends before the first conversion begins gives -1.
    int result;
    // Integers keep their low 32 bits: 4294967297 is 2^32 + 1 and stores 1. %n takes the next
    // pointer without being counted, so "%d%n" on "  42 " returns 1 with 4 in second.
    int32_t first, second;
    // A sign or 0x prefix taken before a conversion fails is not given back: "-x" leaves "x", and
    // "%2i" on "0x1F" spends its width on "0x" and leaves "1F".
    const char* rest;
  } cases[] = {
      {"%d", "  42x", 1, 42, UNSET, "x"},
      {"%d %d", "5 x", 1, 5, UNSET, "x"},
      {"%d %d", "7", 1, 7, UNSET, ""},
      {"%d %d", "", -1, UNSET, UNSET, ""},
      {"%d %d", "   ", -1, UNSET, UNSET, ""},
      {"%d,%d", "5;6", -1, 5, UNSET, ";6"},
      {"%d,%d", "5,6", 2, 5, 6, ""},
      {"%d %d", "1\t\n\v\f\r2", 2, 1, 2, ""},
      {"%d%d", "1 2", 2, 1, 2, ""},
      {"%i", "0x1F", 1, 31, UNSET, ""},
      {"%i", "0X1f", 1, 31, UNSET, ""},
      {"%i", "017", 1, 15, UNSET, ""},
      {"%i", "09", 1, 0, UNSET, "9"},
      {"%i", "-0x10", 1, -16, UNSET, ""},
      {"%i", "0x", 0, UNSET, UNSET, ""},
      {"%i", "x5", 0, UNSET, UNSET, "x5"},
      {"%i", "-x", 0, UNSET, UNSET, "x"},
      {"%2i", "0x1F", 0, UNSET, UNSET, "1F"},
      {"%1i", "0x1", 1, 0, UNSET, "x1"},
      {"%x", "0x1F", 1, 0, UNSET, "x1F"},
      {"%X", "fF", 1, 255, UNSET, ""},
      {"%x", "-1a", 1, -26, UNSET, ""},
      {"%o", "777", 1, 511, UNSET, ""},
      {"%o", "8", 0, UNSET, UNSET, "8"},
      {"%d", "+12", 1, 12, UNSET, ""},
      {"%d", "-", 0, UNSET, UNSET, ""},
      {"%d", "- 5", 0, UNSET, UNSET, " 5"},
      {"%d", "x", 0, UNSET, UNSET, "x"},
      {"%3d", "12345", 1, 123, UNSET, "45"},
      {"%2d%d", "12345", 2, 12, 345, ""},
      {"%2d", "-12", 1, -1, UNSET, "2"},
      {"%1d", "-1", 0, UNSET, UNSET, "1"},
      {"%d", "2147483648", 1, INT32_MIN, UNSET, ""},
      {"%d", "4294967297", 1, 1, UNSET, ""},
      {"%*d %d", "1 2", 1, 2, UNSET, ""},
      {"%*d", "1", 0, UNSET, UNSET, ""},
      {"%d%n", "  42 ", 1, 42, 4, " "},
      {"%*d%n", "123", 0, 3, UNSET, ""},
      {"x%d", "y5", -1, UNSET, UNSET, "y5"},
      {"x%d", "", -1, UNSET, UNSET, ""},
      {"%%%d", "%5", 1, 5, UNSET, ""},
      {"%%%d", "5", -1, UNSET, UNSET, "5"},
      {"%d%u", "5 6", 1, 5, UNSET, " 6"},
      {"%d%", "5 6", 1, 5, UNSET, " 6"},
      {"QM%d", "QM3", 1, 3, UNSET, ""},
      {"%d ", "4  \n y", 1, 4, UNSET, "y"},
  };
  for (auto& c : cases) {
    memory_stream m(c.input);
    ASSERT_TRUE(m.s);
    int32_t first = UNSET, second = UNSET;
    // Both pointers are passed whatever the format; one that stores fewer values leaves the rest
    // at UNSET.
    EXPECT_EQ(stream_scanf(m.s, c.format, &first, &second), c.result) << c.format << " on '" << c.input << "'";
    EXPECT_EQ(first, c.first) << c.format << " on '" << c.input << "'";
    EXPECT_EQ(second, c.second) << c.format << " on '" << c.input << "'";
    EXPECT_EQ(m.rest(), c.rest) << c.format << " on '" << c.input << "'";
  }
}

TEST(StreamScanf, SizeLettersStore32BitsForIntegersAnd16ForH) {
  for (const char* format : {"%ld", "%lld", "%Ld", "%qd", "%lli", "%llx", "%lln"}) {
    memory_stream m(std::strcmp(format, "%lln") == 0 ? "" : "-1");
    // The pattern shows how wide the store was: on a little-endian host a 32-bit -1 leaves
    // 0x11111111 in the upper half, while a 64-bit one would overwrite it.
    uint64_t slot = 0x1111111111111111ull;
    stream_scanf(m.s, format, &slot);
    uint64_t low = std::strcmp(format, "%lln") == 0 ? 0u : 0xffffffffu;  // -1, or no bytes consumed
    EXPECT_EQ(slot, 0x1111111100000000ull | low) << format;
  }
  // 70000 is 0x11170, so %hd stores 0x1170 and a becomes 0x22221170. -2 in 16 bits is 0xfffe. The
  // upper halves must keep their 0x2222.
  memory_stream m("70000 -2");
  uint32_t a = 0x22222222u, b = 0x22222222u;
  EXPECT_EQ(stream_scanf(m.s, "%hd %hi", &a, &b), 2);
  EXPECT_EQ(a, 0x22220000u | (70000u & 0xffffu));
  EXPECT_EQ(b, 0x2222fffeu);
}

TEST(StreamScanf, FloatConversions) {
  const float inf = std::numeric_limits<float>::infinity();
  const float unset = -777.0f;
  struct {
    const char* format;
    const char* input;
    int result;
    // In the mantissa the last byte of a width goes unused: "%4f" on "1.2345" reads "1.2", and
    // "%1f" reads nothing of "5". An exponent digit may use it: "%5f" on "1.5e10" reads "1.5e1",
    // which is 15.
    float value;
    // An exponent letter is consumed even when no digits follow, so "1ex" reads as 1 and leaves
    // "x". A lone "e5" is no number, yet none of it is left.
    const char* rest;
  } cases[] = {
      {"%f", "1.5e3", 1, 1500.0f, ""},
      {"%f", ".", 1, 0.0f, ""},
      {"%f", "-", 0, unset, ""},
      {"%f", "x", 0, unset, "x"},
      {"%f", "-2.5", 1, -2.5f, ""},
      {"%f", "+.5", 1, 0.5f, ""},
      {"%f", "7.", 1, 7.0f, ""},
      {"%f", "1e", 1, 1.0f, ""},
      {"%f", "1ex", 1, 1.0f, "x"},
      {"%f", "2E+2", 1, 200.0f, ""},
      {"%f", "25e-1", 1, 2.5f, ""},
      {"%f", "1.2.3", 1, 1.2f, ".3"},
      {"%f", "e5", 0, unset, ""},
      {"%f", "- 1", 0, unset, " 1"},
      {"%4f", "1.2345", 1, 1.2f, "345"},
      {"%5f", "1.5e10", 1, 15.0f, "0"},
      {"%1f", "5", 0, unset, "5"},
      {"%f", "0e99999", 1, 0.0f, ""},
      {"%f", "-0", 1, -0.0f, ""},
      {"%f", "1e-50", 1, 0.0f, ""},
      {"%f", "1e40", 1, inf, ""},
      {"%f", "1e99999", 1, inf, ""},
      {"%f", "1e-99999", 1, 0.0f, ""},
      {"%f %f", "1 ", 1, 1.0f, ""},
      {"%*f %f", "1 2", 1, 2.0f, ""},
      {"%hf", "0.25", 1, 0.25f, ""},
  };
  for (auto& c : cases) {
    memory_stream m(c.input);
    float value = unset;
    EXPECT_EQ(stream_scanf(m.s, c.format, &value), c.result) << c.format << " on '" << c.input << "'";
    EXPECT_EQ(value, c.value) << c.format << " on '" << c.input << "'";
    // 0.0f and -0.0f compare equal, so only the sign bit tells the "-0" case from a plain zero.
    EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.format << " on '" << c.input << "'";
    EXPECT_EQ(m.rest(), c.rest) << c.format << " on '" << c.input << "'";
  }
}

TEST(StreamScanf, OrdinaryNumbersMatchTheCLibraryAndLAndLWiden) {
  // The list takes in both ends of the normal float range, FLT_MAX written out in full and
  // FLT_MIN. The match with strtof must be exact.
  for (const char* text : {"0.1", "3.14159", "-123.456", "7.25e-3", "6.02214076e23", "0.000001", "1048576.5",
                           "9.81", "340282346638528859811704183484516925440", "1.17549435e-38"}) {
    memory_stream m(text);
    float f = 0;
    ASSERT_EQ(stream_scanf(m.s, "%f", &f), 1) << text;
    EXPECT_EQ(f, std::strtof(text, nullptr)) << text;
  }
  for (const char* text : {"0.5", "123.25", "1e22", "0.1", "2.718281828459045", "-1e-300"}) {
    memory_stream m(text);
    double d = 0;
    ASSERT_EQ(stream_scanf(m.s, "%lf", &d), 1) << text;
    // Doubles may differ from strtod by a relative 1e-15, a few units in the last place; the bound
    // scales with the value so that 1e22 and -1e-300 are held equally tightly.
    EXPECT_NEAR(d, std::strtod(text, nullptr), std::fabs(std::strtod(text, nullptr)) * 1e-15) << text;
  }
  memory_stream m("0.1 1e4000 2");
  long double tenth = 0, huge = 0, two = 0;
  ASSERT_EQ(stream_scanf(m.s, "%Lf %llf %qf", &tenth, &huge, &two), 3);
  // The subtraction is done in long double before the cast. A 0.1 that had passed through a double
  // would be off by about 5.5e-18 and miss this bound.
  EXPECT_NEAR(static_cast<double>(tenth - 0.1L), 0.0, 1e-19);
  // 1e4000 is far beyond a double's largest value, about 1.8e308, so a finite result shows that ll
  // kept the extended range.
  EXPECT_TRUE(std::isfinite(huge) && huge > 1e3999L);
  EXPECT_EQ(two, 2.0L);
}

// Long digit strings, past where a whole number of 64 bits holds them, sum in extended precision digit by digit,
// each sum rounded as it is taken: every digit after the first 2^64 counts, and the sum rounds as it always did.
TEST(StreamScanf, LongMantissasSumDigitByDigitInExtendedPrecision) {
  // The values crowd around 2^64: 18446744073709551615 is the last that 64 bits hold, and
  // 1844674407370955161 is the last that can be multiplied by ten within them.
  // 36893488147419103231 is 2^65 - 1, one bit too long for a 64-bit mantissa, so it has to round.
  for (const char* digits : {"1844674407370955161", "18446744073709551609", "18446744073709551615",
                             "18446744073709551616", "18446744073709551625", "184467440737095516159",
                             "99999999999999999999", "123456789012345678901234567890", "36893488147419103231"}) {
    long double sum = 0;
    for (const char* d = digits; *d; ++d) sum = sum * 10 + (*d - '0');
    memory_stream m(digits);
    long double value = -1;
    ASSERT_EQ(stream_scanf(m.s, "%Lf", &value), 1) << digits;
    EXPECT_EQ(value, sum) << digits;
    // The same digits with a point read as the same mantissa scaled, whichever side the point stands.
    const std::string a = std::string(digits) + "e-3";
    // The point goes in before the last three digits, so 1844674407370955161 becomes
    // 1844674407370955.161, the same value as with "e-3" appended.
    const std::string b = std::string(digits).insert(std::strlen(digits) - 3, ".");
    memory_stream ma(a), mb(b);
    // Different starting values, so two reads that stored nothing could not pass as equal.
    long double va = -1, vb = -2;
    ASSERT_EQ(stream_scanf(ma.s, "%Lf", &va), 1);
    ASSERT_EQ(stream_scanf(mb.s, "%Lf", &vb), 1);
    EXPECT_EQ(va, vb) << a << " beside " << b;
  }
}

TEST(StreamScanf, ByteConversions) {
  struct {
    const char* format;
    const char* input;
    // "%3c" on "ab" returns -1 although both bytes were stored. A set that matches nothing returns
    // 0, and in " %1[#]%*[^\n]" that stops the scan before the rest of the line is swallowed.
    int result;
    // A "?" means the buffer was left untouched, while "" means a terminator was written, as when
    // a set matches nothing. In a set, a leading ] and a - at either end stand for themselves, and
    // c-a covers the same bytes as a-c.
    const char* stored;
    const char* rest;
  } cases[] = {
      {"%15s", "abcdefghijklmnopqrst", 1, "abcdefghijklmno", "pqrst"},
      {"%s", "  word next", 1, "word", " next"},
      {"%s", "", -1, "?", ""},
      {"%c", " x", 1, " ", "x"},
      {"%2c", "xyz", 1, "xy", "z"},
      {"%3c", "ab", -1, "ab", ""},
      {"%c", "", -1, "?", ""},
      {"%[a-c]", "abcd", 1, "abc", "d"},
      {"%[a-c]", " abc", 0, "", " abc"},
      {"%[^\n]", "line\nnext", 1, "line", "\nnext"},
      {"%[]x]", "]x]y", 1, "]x]", "y"},
      {"%[^]x]", "ab]c", 1, "ab", "]c"},
      {"%[a-]", "a-b", 1, "a-", "b"},
      {"%[-a]", "-a-b", 1, "-a-", "b"},
      {"%[c-a]", "abcd", 1, "abc", "d"},
      {"%[a-c", "abc", 0, "?", "abc"},
      {"%2[a-z]", "abc", 1, "ab", "c"},
      {"%[a]", "", -1, "?", ""},
      {"%[\x80-\xff]", "\xa0\xff" "a", 1, "\xa0\xff", "a"},
      {" %1[#]%*[^\n]", "  # comment\nrest", 1, "#", "\nrest"},
      {" %1[#]%*[^\n]", "5 # comment", 0, "", "5 # comment"},
      {"%*s%s", "one two", 1, "two", ""},
  };
  for (auto& c : cases) {
    memory_stream m(c.input);
    char stored[64];
    std::memset(stored, '?', sizeof stored);
    // A zero in the last byte keeps the string comparison inside the array when a conversion
    // writes no terminator.
    stored[sizeof stored - 1] = 0;
    int result = stream_scanf(m.s, c.format, stored);
    EXPECT_EQ(result, c.result) << c.format << " on '" << c.input << "'";
    if (c.format[1] == 'c' || c.format[2] == 'c') stored[std::strlen(c.stored)] = 0;  // c stores no zero byte
    // The untouched buffer is a long run of '?', cut here to the single one the table holds.
    if (c.stored[0] == '?') stored[1] = 0;
    EXPECT_STREQ(stored, c.stored) << c.format << " on '" << c.input << "'";
    EXPECT_EQ(m.rest(), c.rest) << c.format << " on '" << c.input << "'";
  }
}

TEST(StreamScanf, NCountsBytesSinceTheCallIncludingABytePushedBackBefore) {
  memory_stream m("  # a comment\nnext");
  int32_t n = UNSET;
  // Neither suppressed conversions nor %n are counted, hence 0. "  # a comment" is 13 bytes; the
  // newline that ended the set was pushed back and does not count.
  EXPECT_EQ(stream_scanf(m.s, " #%*[^\n]%n", &n), 0);
  EXPECT_EQ(n, 13);
  EXPECT_EQ(stream_getc(m.s), '\n');
  // The peek leaves 'n' pushed back before the next call, whose %n must still count it: 4 for
  // "next", not 3.
  EXPECT_EQ(stream_peekc(m.s), 'n');
  EXPECT_EQ(stream_scanf(m.s, "%*s%n", &n), 0);
  EXPECT_EQ(n, 4);
  // %hn stores 16 bits, so its target has to be an int16_t.
  int16_t half = 0;
  memory_stream h("abc");
  EXPECT_EQ(stream_scanf(h.s, "%*c%*c%hn", &half), 0);
  EXPECT_EQ(half, 2);
}

TEST(StreamScanf, ScanIntAndCommentSkipping) {
  memory_stream m("\n  # first\n#\n\t# second\n 42 # tail\n-7 x");
  // One call passes blank lines and several comment lines in a row, stopping ahead of the 42.
  stream_skip_comments(m.s);
  EXPECT_EQ(stream_scan_int(m.s), 42);
  stream_skip_comments(m.s);
  EXPECT_EQ(stream_scan_int(m.s), -7);
  // INT32_MIN is the answer when no number is found, here at "x", which stays unread. The empty
  // stream below gives the same value, so a caller cannot tell the two apart.
  EXPECT_EQ(stream_scan_int(m.s), INT32_MIN);
  stream_skip_comments(m.s);
  EXPECT_EQ(m.rest(), "x");

  // A comment counts only where the skip meets # first; here the 5 stops it at once.
  memory_stream bare("5#not a comment");
  stream_skip_comments(bare.s);
  EXPECT_EQ(bare.rest(), "5#not a comment");
  // A comment with no newline after it ends with the input.
  memory_stream last("# at the end");
  stream_skip_comments(last.s);
  EXPECT_EQ(last.rest(), "");
  memory_stream empty("");
  stream_skip_comments(empty.s);
  EXPECT_EQ(stream_scan_int(empty.s), INT32_MIN);
}

// Numbers the model files hold, many times over a window's length, plain and compressed: each one read across a
// window's edge the same as strtof reads it, every byte counted, and the byte after the last left for the next read.
TEST(StreamScanf, FloatsReadTheSameAcrossWindowEdges) {
  std::string text;
  std::vector<float> expected;
  // Every third number is in exponent form, the others have five decimals: i = 0 gives
  // "-8.0881e+00" and i = 1 gives "-1.68634". The uneven lengths let window edges fall at
  // different places inside a number.
  for (int i = 0; text.size() < 3 * STREAM_OUTPUT_BYTES; ++i) {
    char number[32];
    std::snprintf(number, sizeof number, i % 3 ? "%.5f" : "%.4e", (i * 7919 % 20011 - 10005) / 1237.0);
    text += number;
    text += i % 9 ? " " : "\n";
    // Taken from the printed text, since printing has already rounded the original quotient.
    expected.push_back(std::strtof(number, nullptr));
  }
  // Ends the reading loop with a failed conversion instead of the end of input, and leaves a byte
  // to check afterwards.
  text += "x";
  for (int32_t gzip : {0, 1}) {
    memory_stream m(gzip ? gzip_bytes(text) : text, gzip);
    ASSERT_TRUE(m.s);
    size_t n = 0;
    for (float v; n < expected.size() + 1 && stream_scanf(m.s, "%f", &v) == 1; ++n)
      ASSERT_EQ(v, expected[n]) << "number " << n << (gzip ? " compressed" : " plain");
    EXPECT_EQ(n, expected.size());
    EXPECT_EQ(m.s->position, text.size());  // every byte counted, the "x" that ended the last number too
    EXPECT_EQ(m.rest(), "x");
  }
}

TEST(StreamScanf, ReadsAGzipStreamAcrossItsWindowRefills) {
  std::string text;
  int64_t expected = 0;
  for (int i = 0; i < 20000; ++i) {
    text += std::to_string(i * 7 - 3000) + (i % 5 ? " " : "\n# comment line\n");
    expected += i * 7 - 3000;
  }
  memory_stream m(gzip_bytes(text), 1);
  ASSERT_TRUE(m.s);
  int64_t sum = 0;
  int count = 0;
  // The comma runs the skip before every scan, the last one included, where the scan finds the
  // input at its end and stops the loop.
  for (int32_t v; stream_skip_comments(m.s), stream_scanf(m.s, "%d", &v) == 1; ++count) sum += v;
  // Checked beside the sum, because numbers split or joined at a refill could go unnoticed in one
  // total.
  EXPECT_EQ(count, 20000);
  EXPECT_EQ(sum, expected);
}

}  // namespace
