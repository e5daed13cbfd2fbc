// PPM, PGM and Q6/Q7 readers: exact pixels from hand-made files, header comments, scaling, and refused files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/stream_scanf.h"
#include "graphics/image.h"
#include "image_fixture.h"

namespace {

// Feeds hand-written picture files from memory to the delta (Q6/Q7), RGB and grey readers and
// compares the decoded bytes. with_bytes joins a text header and raw data, zero bytes included,
// and read_delta, read_rgb and read_grey open a memory_stream over the result, call one reader and
// copy its output into a decoded. The tables then check exact pixels or a plain refusal. The last
// test calls the readers directly, because it passes a larger pixel limit than the helpers use.
std::string with_bytes(const std::string& header, const byte_vector& data) { return header + as_text(data); }

// ok stays 0 and the vectors stay empty when a reader refuses the file. read_grey fills only
// level0.
struct decoded {
  int ok = 0;
  int32_t w = 0, h = 0;
  byte_vector level0, rest;  // level 0 and the levels below it
};

// Runs a reader over the bytes; the token is read by the test as the callers do.
decoded read_delta(const std::string& file, int32_t bpp) {
  memory_stream m(file);
  char token[16] = {};
  decoded d;
  uint8_t* pixels = nullptr;
  // delta_image_read takes the token as an argument and expects the stream just behind it. The
  // limit of 15 characters leaves room for the terminating zero in token.
  if (stream_scanf(m.s, "%15s", token) != 1) return d;
  d.ok = delta_image_read(token, m.s, bpp, &pixels, &d.w, &d.h);
  if (d.ok) {
    // n0 is the byte count of level 0 and all that of the whole chain: 2 x 2 RGB gives 12 and 15,
    // so rest holds the 3 bytes of the 1 x 1 level.
    size_t n0 = static_cast<size_t>(d.w) * d.h * bpp, all = static_cast<size_t>(mip_chain_pixels(d.w, d.h)) * bpp;
    d.level0.assign(pixels, pixels + n0);
    d.rest.assign(pixels + n0, pixels + all);
    std::free(pixels);
  }
  return d;
}

// Unlike delta_image_read, this reader takes the token from the stream itself, and its output has
// three channels whatever the file holds.
decoded read_rgb(const std::string& file) {
  memory_stream m(file);
  decoded d;
  uint8_t* pixels = nullptr;
  d.ok = rgb_image_read(m.s, &pixels, &d.w, &d.h);
  if (d.ok) {
    size_t n0 = static_cast<size_t>(d.w) * d.h * 3, all = static_cast<size_t>(mip_chain_pixels(d.w, d.h)) * 3;
    d.level0.assign(pixels, pixels + n0);
    d.rest.assign(pixels + n0, pixels + all);
    std::free(pixels);
  }
  return d;
}

// Only w * h bytes are copied: grey pictures are checked as a single level of one byte per pixel.
decoded read_grey(const std::string& file) {
  memory_stream m(file);
  decoded d;
  uint8_t* pixels = nullptr;
  d.ok = pgm_read(m.s, &pixels, &d.w, &d.h);
  if (d.ok) {
    d.level0.assign(pixels, pixels + static_cast<size_t>(d.w) * d.h);
    std::free(pixels);
  }
  return d;
}

TEST(DeltaImage, PredictionClampsThenWraps) {
  // Level 0 is (0,255,10) (200,0,10) / (200,0,10) and then a pixel predicted as left + above - above-left
  // = (400, -255, 10), clamped to (255, 0, 10), plus (1, 2, 3) modulo 256.
  const std::string file = with_bytes("Q6\n2 2\n", {0, 255, 10, 200, 1, 0, 200, 1, 0, 1, 2, 3});
  decoded d = read_delta(file, 3);
  ASSERT_EQ(d.ok, 1);
  EXPECT_EQ(d.w, 2);
  EXPECT_EQ(d.h, 2);
  // The first pixel is stored as it is. The second adds (200, 1, 0) to its left neighbour (0, 255,
  // 10), and 255 + 1 wraps to 0; the third does the same from the pixel above. In the last one 255
  // + 1 wraps as well, giving (0, 2, 13).
  EXPECT_EQ(d.level0, (byte_vector{0, 255, 10, 200, 0, 10, 200, 0, 10, 0, 2, 13}));
  // Means round down: green is (255 + 0 + 0 + 2) / 4 = 64 and blue (10 + 10 + 10 + 13) / 4 = 10.
  EXPECT_EQ(d.rest, (byte_vector{100, 64, 10}));  // the 1 x 1 level is the mean of the four
}

TEST(DeltaImage, ChannelsAndSmallPictures) {
  struct Case {
    const char* what;
    std::string file;
    int32_t bpp;
    byte_vector level0;
  };
  // bpp is what the caller wants, not what the file holds, so Q7 can lose its alpha and Q6 can
  // gain one of 0. Alpha is predicted like the colours: 250 + 10 = 260 wraps to 4. In the last
  // case exactly one white-space byte ends the header; skipping more would swallow the first
  // sample, 32.
  const Case cases[] = {
      {"Q7 of one pixel is its four bytes", with_bytes("Q7 1 1\n", {9, 8, 7, 6}), 4, {9, 8, 7, 6}},
      {"Q7 read as RGB drops alpha", with_bytes("Q7 1 1\n", {9, 8, 7, 6}), 3, {9, 8, 7}},
      {"Q6 read as RGBA has alpha 0", with_bytes("Q6 2 1\n", {9, 8, 7, 1, 1, 1}), 4, {9, 8, 7, 0, 10, 9, 8, 0}},
      {"zero differences repeat the first pixel", with_bytes("Q6 2 1\n", {40, 50, 60, 0, 0, 0}), 3,
       {40, 50, 60, 40, 50, 60}},
      {"first column predicts from above, alpha wraps", with_bytes("Q7 1 2\n", {1, 2, 3, 250, 1, 1, 1, 10}), 4,
       {1, 2, 3, 250, 2, 3, 4, 4}},
      {"comments before and between the numbers", with_bytes("Q6\n# drawn by hand\n1\n# height next\n  1\n", {7, 7, 7}),
       3, {7, 7, 7}},
      {"the byte after the header may look like white space", with_bytes("Q6 1 1 ", {32, 10, 9}), 3, {32, 10, 9}},
  };
  for (const Case& c : cases) {
    decoded d = read_delta(c.file, c.bpp);
    ASSERT_EQ(d.ok, 1) << c.what;
    EXPECT_EQ(d.level0, c.level0) << c.what;
  }
}

TEST(DeltaImage, RefusedFiles) {
  // A 2 x 2 Q6 picture needs 12 bytes, so this is one short.
  const byte_vector eleven(11, 1);
  struct Case {
    const char* what;
    // 65536 * 65536 is 2^32, which becomes 0 in 32 bits and would pass a limit checked on the
    // wrapped product.
    std::string file;
  } cases[] = {
      {"data cut short", with_bytes("Q6 2 2\n", eleven)},
      {"no data at all", "Q7 3 3\n"},
      {"width 0", with_bytes("Q6 0 1\n", {1, 2, 3})},
      {"negative height", with_bytes("Q6 1 -1\n", {1, 2, 3})},
      {"height that does not read", "Q6 1 x\n"},
      {"sides whose product overflows 32 bits", "Q6 65536 65536\n"},
      {"side beyond the limit", "Q7 20000 1\n"},
      {"another token", with_bytes("Q5 1 1\n", {1, 2, 3})},
  };
  for (const Case& c : cases) EXPECT_EQ(read_delta(c.file, 3).ok, 0) << c.what;
}

TEST(Netpbm, PpmAndPgmPixels) {
  struct Case {
    const char* what;
    std::string file;
    bool grey;
    int32_t w, h;
    byte_vector level0;
  };
  // Samples scale to v * 255 / maximum, rounded down: 7 of 15 gives 119, 50 of 100 gives 127 and 5
  // of 10 gives 127. In the tab case the data 9, 32, 10 are all white-space codes, so the reader
  // may take only one byte after the maximum.
  const Case cases[] = {
      {"P6 with a comment and maximum 15: samples times 17",
       with_bytes("P6\n# a comment\n2 1\n# and another\n15\n", {15, 0, 7, 1, 2, 3}), false, 2, 1,
       {255, 0, 119, 17, 34, 51}},
      {"P6 data begins one byte after the maximum", with_bytes("P6 1 1 255\t", {9, 32, 10}), false, 1, 1, {9, 32, 10}},
      {"P3 text with comments between samples, maximum 100",
       "P3 2 1 100\n0 50 100 # first pixel\n# second\n 20 40 60\n", false, 2, 1, {0, 127, 255, 51, 102, 153}},
      {"Q6 through the RGB reader", with_bytes("Q6 1 1\n", {3, 4, 5}), false, 1, 1, {3, 4, 5}},
      {"Q7 through the RGB reader keeps three channels", with_bytes("Q7 1 1\n", {3, 4, 5, 6}), false, 1, 1, {3, 4, 5}},
      {"P5 grey", with_bytes("P5 3 1 255\n", {0, 128, 255}), true, 3, 1, {0, 128, 255}},
      {"P5 grey with maximum 1", with_bytes("P5 2 1 1\n", {0, 1}), true, 2, 1, {0, 255}},
      {"P2 text grey", "P2\n# grey\n2 2\n10\n0 10\n5 2\n", true, 2, 2, {0, 255, 127, 51}},
  };
  for (const Case& c : cases) {
    // The grey flag picks the reader, since the two accept different tokens.
    decoded d = c.grey ? read_grey(c.file) : read_rgb(c.file);
    ASSERT_EQ(d.ok, 1) << c.what;
    EXPECT_EQ(d.w, c.w) << c.what;
    EXPECT_EQ(d.h, c.h) << c.what;
    EXPECT_EQ(d.level0, c.level0) << c.what;
  }
  // The RGB chain's smaller levels are built: 2 x 1 halves to the mean.
  EXPECT_EQ(read_rgb(with_bytes("P6 2 1 255\n", {10, 20, 30, 30, 40, 50})).rest, (byte_vector{20, 30, 40}));
}

TEST(Netpbm, RefusedFiles) {
  struct Case {
    const char* what;
    // A maximum of 0 has to be refused before scaling, which divides by it. The cut files miss
    // their last samples: 5 of 12 bytes in the binary one and 5 of 6 numbers in the text one.
    std::string file;
    bool grey;
  } cases[] = {
      {"maximum value 0", with_bytes("P6 1 1 0\n", {1, 2, 3}), false},
      {"P5 maximum value 0", with_bytes("P5 1 1 0\n", {1}), true},
      {"binary data cut short", with_bytes("P6 2 2 255\n", {1, 2, 3, 4, 5}), false},
      {"text data cut short", "P3 2 1 255\n1 2 3 4 5\n", false},
      {"text sample that is not a number", "P2 2 1 255\n1 x\n", true},
      {"zero width", "P5 0 4 255\n", true},
      {"missing maximum", "P6 1 1\n", false},
      {"huge sides", "P6 100000 100000 255\n", false},
      {"grey token for the RGB reader", with_bytes("P5 1 1 255\n", {1}), false},
      {"RGB token for the grey reader", with_bytes("P6 1 1 255\n", {1, 2, 3}), true},
      {"empty file", "", false},
  };
  // Each reader must also refuse the other's token, even with complete data behind it.
  for (const Case& c : cases) EXPECT_EQ((c.grey ? read_grey(c.file) : read_rgb(c.file)).ok, 0) << c.what;
}

}  // namespace

TEST(GridPictures, TakeTheLargestTerrainGridWhileOtherPicturesKeepTheirCap) {
  // 4097 x 4097 is a size-11 terrain's grid: above the 2^24 pixels of ordinary pictures.
  const int side = 4097;
  // 4097 * 4097 is 16785409 pixels, 8193 more than 2^24, so the refusals below come from the pixel
  // count and not from the length of a side.
  const std::string header = std::to_string(side) + " " + std::to_string(side) + " 255\n";
  const std::string grey = "P5\n" + header + std::string(size_t(side) * side, '\x07');
  const std::string rgb = "P6\n" + header + std::string(size_t(side) * side * 3, '\x09');
  // Q6 has no maximum line. With zero bytes throughout, the first pixel is 0 and the differences
  // are 0, so the decoded picture is 0 everywhere.
  const std::string q6 = "Q6\n" + std::to_string(side) + " " + std::to_string(side) + "\n" +
                         std::string(size_t(side) * side * 3, '\0');
  EXPECT_EQ(read_grey(grey).ok, 0);
  EXPECT_EQ(read_rgb(rgb).ok, 0);
  EXPECT_EQ(read_rgb(q6).ok, 0);
  {
    memory_stream m(grey);
    uint8_t* pixels = nullptr;
    int32_t w = 0, h = 0;
    // The limit is an optional last argument here; without it the same bytes are refused above.
    ASSERT_EQ(pgm_read(m.s, &pixels, &w, &h, IMAGE_GRID_MAX_PIXELS), 1);
    EXPECT_EQ(w, side);
    // Looking at the last pixel shows that the data was read to its end.
    EXPECT_EQ(pixels[size_t(side) * side - 1], 7);
    std::free(pixels);
  }
  for (const std::string* file : {&rgb, &q6}) {
    memory_stream m(*file);
    uint8_t* pixels = nullptr;
    int32_t w = 0, h = 0;
    // rgb_grid_read takes the limit before the output pointers, unlike pgm_read. It serves both P6
    // and Q6.
    ASSERT_EQ(rgb_grid_read(m.s, IMAGE_GRID_MAX_PIXELS, &pixels, &w, &h), 1);
    EXPECT_EQ(h, side);
    // The address tells which file is being read: P6 samples are 9 with maximum 255 and stay 9,
    // while the Q6 picture decodes to 0.
    EXPECT_EQ(pixels[size_t(side) * side * 3 - 1], file == &rgb ? 9 : 0);
    std::free(pixels);
  }
  // Beyond the largest grid even the grid readers refuse.
  memory_stream m("P5\n8194 8193 255\n");
  uint8_t* pixels = nullptr;
  int32_t w = 0, h = 0;
  EXPECT_EQ(pgm_read(m.s, &pixels, &w, &h, IMAGE_GRID_MAX_PIXELS), 0);
}
