// PNG reading and writing: colour types and transparency, 16-bit grey, information strings, custom mip levels,
// the RGBA loader with its Q6/Q7 fallback, and damaged files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "base/message_line.h"
#include "graphics/image.h"
#include "image_fixture.h"

namespace {

// Writes small pictures into a scratch data folder, reads them back through the image readers and
// compares exact bytes. Most input is made by libpng from a png_spec, so the expected pixels do
// not depend on the code under test. read_png and read_grey16 copy what a reader returns into
// vectors and free its buffers, which leaves the tests with plain values to compare. Names
// starting with "@" are looked up below the data folder, while the writer tests use full paths
// below the scratch folder. Colour pictures are checked together with their mip chain and
// information string.
struct png_read {
  int ok = 0;
  int32_t w = 0, h = 0, bpp = 0;
  byte_vector level0, chain;
  std::string info = "<null>";
};

// Level 0 is the front of the chain buffer, so both vectors are cut from one pointer: a 2 x 1 RGBA
// picture gives 8 bytes of level0 and 12 of chain. After a failed read the pointers are not used
// and the vectors stay empty. info keeps "<null>" when the reader gives no string, which tells
// that case from an empty one.
png_read read_png(const std::string& name) {
  png_read r;
  uint8_t* pixels = nullptr;
  char* info = nullptr;
  r.ok = image_read_png(name.c_str(), &pixels, &r.w, &r.h, &r.bpp, &info);
  if (r.ok) {
    r.level0.assign(pixels, pixels + static_cast<size_t>(r.w) * r.h * r.bpp);
    r.chain.assign(pixels, pixels + static_cast<size_t>(mip_chain_pixels(r.w, r.h)) * r.bpp);
    if (info) r.info = info;
    std::free(pixels);
    // The pixels and the string are separate malloc blocks owned by the caller; free accepts the
    // null pointer of a picture without information.
    std::free(info);
  }
  return r;
}

// Reports success through ok, so the samples can be compared directly in an EXPECT_EQ. A failed
// read gives an empty vector, and w and h are passed on only where the caller asks for them.
std::vector<uint16_t> read_grey16(const std::string& name, int* ok, int32_t* w = nullptr, int32_t* h = nullptr) {
  uint16_t* samples = nullptr;
  int32_t sw = 0, sh = 0;
  *ok = png_read_grey16(name.c_str(), &samples, &sw, &sh);
  std::vector<uint16_t> out;
  if (*ok) {
    out.assign(samples, samples + static_cast<size_t>(sw) * sh);
    std::free(samples);
  }
  if (w) *w = sw;
  if (h) *h = sh;
  return out;
}

// next_line is the slot to be filled next, so the newest line sits one before it. Adding
// CONSOLE_RING_LINES before subtracting 1 keeps the index from going negative: with next_line 0
// the result is the last slot.
std::string newest_message() {
  return console_ring.lines[(console_ring.next_line + CONSOLE_RING_LINES - 1) % CONSOLE_RING_LINES];
}

class PngTest : public data_folder_test {};

TEST_F(PngTest, ColourTypesAndTransparency) {
  png_spec palette;
  palette.width = 3;
  palette.colour_type = PNG_COLOR_TYPE_PALETTE;
  palette.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  palette.rows = {2, 0, 1};
  png_spec palette_trns = palette;
  palette_trns.palette_alpha = {128, 0};  // entry 2 stays opaque

  png_spec grey2;  // 2-bit grey: four pixels in one byte
  grey2.width = 4;
  grey2.bit_depth = 2;
  grey2.colour_type = PNG_COLOR_TYPE_GRAY;
  // 0x1B is 00 01 10 11 in binary, leftmost pixel in the highest bits. Widening to 8 bits
  // multiplies by 255 / 3 = 85, which gives 0, 85, 170 and 255.
  grey2.rows = {0x1B};  // 0, 1, 2, 3

  png_spec rgb16;
  rgb16.width = 2;
  rgb16.bit_depth = 16;
  // Two pixels of three big-endian samples. The fourth sample, 0x00FF, must read as 0x00: the low
  // byte is cut off, while scaling to the nearest 8-bit value would give 1.
  rgb16.rows = {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00, 0x00, 0xFF, 0x80, 0x80, 0x7F, 0xFF};

  png_spec grey_alpha;
  grey_alpha.width = 2;
  grey_alpha.colour_type = PNG_COLOR_TYPE_GRAY_ALPHA;
  grey_alpha.rows = {10, 255, 200, 0};

  png_spec keyed;  // RGB with a colour key: that colour becomes transparent
  keyed.width = 2;
  keyed.rows = {1, 2, 3, 4, 5, 6};
  keyed.colour_key = true;
  keyed.key_value.red = 4, keyed.key_value.green = 5, keyed.key_value.blue = 6;

  png_spec interlaced;
  interlaced.width = 3;
  interlaced.height = 2;
  interlaced.interlaced = true;
  // 3 x 2 pixels of 3 bytes make 18 values, all different, so a pixel left in the wrong place by
  // the interlace passes would show. The rows are given in normal order and are expected back
  // unchanged.
  for (uint8_t i = 0; i < 18; ++i) interlaced.rows.push_back(static_cast<uint8_t>(i * 10));

  struct Case {
    const char* what;
    png_spec spec;
    int32_t bpp;
    byte_vector level0;
  };
  const Case cases[] = {
      {"palette without transparency reads as RGB", palette, 3, {0, 0, 255, 255, 0, 0, 0, 255, 0}},
      {"palette with transparency reads as RGBA", palette_trns, 4, {0, 0, 255, 255, 255, 0, 0, 128, 0, 255, 0, 0}},
      {"2-bit grey widens to 8 bits and RGB", grey2, 3, {0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255}},
      {"16-bit RGB keeps the high bytes", rgb16, 3, {0x12, 0xAB, 0xFF, 0x00, 0x80, 0x7F}},
      {"grey with alpha becomes RGBA", grey_alpha, 4, {10, 10, 10, 255, 200, 200, 200, 0}},
      {"RGB colour key becomes alpha", keyed, 4, {1, 2, 3, 255, 4, 5, 6, 0}},
      {"interlaced picture", interlaced, 3, interlaced.rows},
  };
  for (const Case& c : cases) {
    put("p.png", png_bytes(c.spec));
    png_read r = read_png("@p.png");
    ASSERT_EQ(r.ok, 1) << c.what;
    EXPECT_EQ(r.w, c.spec.width) << c.what;
    EXPECT_EQ(r.h, c.spec.height) << c.what;
    EXPECT_EQ(r.bpp, c.bpp) << c.what;
    EXPECT_EQ(r.level0, c.level0) << c.what;
    // These files carry neither text chunks nor a side file, so the reader must return no string
    // at all.
    EXPECT_EQ(r.info, "<null>") << c.what;
  }
}

TEST_F(PngTest, Grey16ReadingAndWriting) {
  png_spec grey8;
  grey8.width = 3;
  grey8.colour_type = PNG_COLOR_TYPE_GRAY;
  // An 8-bit sample widens by 257, which maps the full range exactly: 255 becomes 65535 and 1
  // becomes 257.
  grey8.rows = {255, 1, 0};
  put("g8.png", png_bytes(grey8));
  int ok;
  EXPECT_EQ(read_grey16("@g8.png", &ok), (std::vector<uint16_t>{65535, 257, 0}));
  EXPECT_EQ(ok, 1);

  // 16-bit RGB: a grey pixel stays exact; others take 6968, 23434 and 2366 parts of 32768 of red, green and blue.
  png_spec rgb16;
  rgb16.width = 2;
  rgb16.bit_depth = 16;
  rgb16.rows = {0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
  put("c16.png", png_bytes(rgb16));
  std::vector<uint16_t> grey = read_grey16("@c16.png", &ok);
  ASSERT_EQ(ok, 1);
  // The size has to be settled before the two samples are indexed.
  ASSERT_EQ(grey.size(), 2u);
  EXPECT_EQ(grey[0], 0x1234);
  // Pure red gives about 65535 * 6968 / 32768 = 13935.8; the tolerance of 2 allows for rounding in
  // the integer weights.
  EXPECT_NEAR(grey[1], 65535.0 * 6968 / 32768, 2.0);

  // A palette picture with transparency: colour to grey, the alpha it gains dropped.
  png_spec palette;
  palette.width = 2;
  palette.colour_type = PNG_COLOR_TYPE_PALETTE;
  palette.palette = {{0, 0, 0}, {255, 255, 255}};
  // A tRNS list shorter than the palette leaves the later entries opaque, so only black, entry 0,
  // is transparent here. It must still come out as 0, and white as 65535.
  palette.palette_alpha = {0};
  palette.rows = {1, 0};
  put("pal.png", png_bytes(palette));
  EXPECT_EQ(read_grey16("@pal.png", &ok), (std::vector<uint16_t>{65535, 0}));
  EXPECT_EQ(ok, 1);

  // Written and read back, samples survive whole, first row first.
  std::vector<uint16_t> samples;
  // The largest value is 14 * 4099 + 7 = 57393, so nothing wraps in 16 bits. High and low bytes
  // differ, as in 4106 = 0x100A for i = 1, which makes swapped bytes visible.
  for (uint32_t i = 0; i < 5 * 3; ++i) samples.push_back(static_cast<uint16_t>(i * 4099u + 7u));
  const std::string out = path("heights.png");
  ASSERT_EQ(png_write_grey16(out.c_str(), samples.data(), 5, 3), 1);
  int32_t w, h;
  EXPECT_EQ(read_grey16(out, &ok, &w, &h), samples);
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 3);
  // The file holds big-endian samples, as PNG requires: cut to 8 bits by libpng, each keeps its high byte.
  png_read as_rgb = read_png(out);
  ASSERT_EQ(as_rgb.ok, 1);
  // A round trip alone would not notice bytes swapped both in writing and in reading. This checks
  // the file through the 8-bit path instead: sample 1 is 0x100A and must give 0x10. Grey is
  // repeated in three channels, hence the step of 3.
  for (size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(as_rgb.level0[3 * i], samples[i] >> 8) << i;

  EXPECT_EQ(png_write_grey16(out.c_str(), samples.data(), 0, 3), 0);
  write_bytes(path("plain_file"), "x");  // a folder that cannot be made
  EXPECT_EQ(png_write_grey16(path("plain_file/heights.png").c_str(), samples.data(), 5, 3), 0);
}

TEST_F(PngTest, RgbWritingTakesTheBottomRowFirst) {
  const byte_vector bottom_first = {1, 2, 3, 4, 5, 6, 70, 80, 90, 100, 110, 120};  // 2 x 2
  const std::string out = path("shot.png");
  ASSERT_EQ(png_write_rgb(out.c_str(), bottom_first.data(), 2, 2), 1);
  png_read r = read_png(out);
  ASSERT_EQ(r.ok, 1);
  EXPECT_EQ(r.bpp, 3);
  // PNG stores the top row first, so the writer has to turn the rows round: the second row of the
  // buffer comes back as the first.
  EXPECT_EQ(r.level0, (byte_vector{70, 80, 90, 100, 110, 120, 1, 2, 3, 4, 5, 6}));

  // The readers' picture limits do not bound what is written: a frame wider than they accept is still saved.
  const int32_t wide = IMAGE_MAX_SIDE + 1;
  const byte_vector row(static_cast<size_t>(wide) * 3, 7);
  const std::string wide_out = path("wide.png");
  ASSERT_EQ(png_write_rgb(wide_out.c_str(), row.data(), wide, 1), 1);
  // The header is read directly because read_png would refuse this width. The IHDR width starts at
  // byte 16, after the 8-byte signature, the chunk length and the chunk type.
  std::ifstream in(wide_out, std::ios::binary);
  char header[20] = {};
  in.read(header, sizeof header);
  // 0x4001 is 16385, one more than IMAGE_MAX_SIDE. The explicit length 4 is needed because the
  // literal starts with zero bytes.
  EXPECT_EQ(std::string(header + 16, 4), std::string("\0\0\x40\x01", 4));  // the IHDR width, big-endian
  EXPECT_EQ(png_write_rgb(wide_out.c_str(), row.data(), 0, 1), 0);
}

TEST_F(PngTest, InformationStringAndMaxAlphaLevels) {
  png_spec spec;
  spec.width = 2;
  spec.colour_type = PNG_COLOR_TYPE_RGBA;
  spec.rows = {255, 0, 0, 255, 0, 255, 0, 0};
  spec.texts_before = {"[compress]"};
  // This setting stands behind the picture data, so the alpha rule for the smaller levels is known
  // only after the file has been read to its end.
  spec.texts_after = {"[mip_max_alpha]"};
  put("t/tex.png", png_bytes(spec));
  put("t/tex.png.info", "[numberbackground:1,0.5,0]\n");
  png_read r = read_png("@t/tex.png");
  ASSERT_EQ(r.ok, 1);
  // The parts are joined without separators: text before the picture data, text after it, then the
  // side file.
  EXPECT_EQ(r.info, "[compress][mip_max_alpha][numberbackground:1,0.5,0]\n");
  // The first 8 bytes are the two pixels of level 0; the rest is the 1 x 1 level. Green has alpha
  // 0 and adds nothing to the colour, so red stays pure, and the largest alpha, 255, is kept.
  EXPECT_EQ(byte_vector(r.chain.begin() + 8, r.chain.end()), (byte_vector{255, 0, 0, 255}));

  // Without the setting the smaller level takes the mean alpha; a side file alone is the whole text.
  spec.texts_before.clear();
  spec.texts_after.clear();
  put("t/mean.png", png_bytes(spec));
  put("t/mean.png.info.gz", gzip_of("from the side"));
  r = read_png("@t/mean.png");
  ASSERT_EQ(r.ok, 1);
  EXPECT_EQ(r.info, "from the side");
  // Mean alpha is (255 + 0) / 2, rounded down to 127; the colour is still weighted by alpha.
  EXPECT_EQ(byte_vector(r.chain.begin() + 8, r.chain.end()), (byte_vector{255, 0, 0, 127}));
}

TEST_F(PngTest, CustomMipLevelsComeFromTheBottomThird) {
  // Every pixel holds its own position, so each copied level shows where it was taken from.
  auto positions = [](int w, int h) {
    byte_vector p;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) p.insert(p.end(), {uint8_t(x), uint8_t(y), 7});
    return p;
  };
  put("c/levels.png", rgb_png(64, 96, positions(64, 96)));
  put("c/levels.png.info", "[mip_custom]");
  png_read r = read_png("@c/levels.png");
  ASSERT_EQ(r.ok, 1);
  // Two thirds of the 96 rows are level 0; the 32 rows below it hold the smaller levels.
  ASSERT_EQ(r.w, 64);
  ASSERT_EQ(r.h, 64);
  struct Level {
    // The 32-pixel level fills the left of the strip at row 64. The others are stacked from column
    // 32, each starting where the one above ends: 64 + 16 = 80, 80 + 8 = 88, then 92 and 94.
    int side, column, row;
  } levels[] = {{64, 0, 0}, {32, 0, 64}, {16, 32, 64}, {8, 32, 80}, {4, 32, 88}, {2, 32, 92}, {1, 32, 94}};
  size_t at = 0;
  for (const Level& l : levels) {
    for (int y = 0; y < l.side; ++y)
      for (int x = 0; x < l.side; ++x, at += 3) {
        ASSERT_EQ(r.chain[at], l.column + x) << "level " << l.side << " at " << x << "," << y;
        ASSERT_EQ(r.chain[at + 1], l.row + y) << "level " << l.side << " at " << x << "," << y;
      }
  }
  // The seven levels hold 5461 pixels, 16383 bytes, so the chain must end exactly here.
  EXPECT_EQ(at, r.chain.size());

  // A height not divisible by 3: a warning, the whole picture as level 0 and computed levels.
  put("c/odd.png", rgb_png(64, 100, positions(64, 100)));
  put("c/odd.png.info", "[mip_custom]");
  r = read_png("@c/odd.png");
  ASSERT_EQ(r.ok, 1);
  EXPECT_EQ(r.w, 64);
  EXPECT_EQ(r.h, 100);
  EXPECT_EQ(newest_message(), "Warning: Invalid height for custom MIP map in '@c/odd.png'");
  EXPECT_EQ(r.chain[64 * 100 * 3], 0);      // level 1 pixel (0, 0): mean of x 0, 1 and y 0, 1
  EXPECT_EQ(r.chain[64 * 100 * 3 + 1], 0);  // (0 + 0 + 1 + 1) / 4

  // A thin picture whose stacked levels would run past its right edge: the missing pixels read as 0.
  put("c/thin.png", rgb_png(1, 6, positions(1, 6)));
  put("c/thin.png.info", "[mip_custom]");
  r = read_png("@c/thin.png");
  ASSERT_EQ(r.ok, 1);
  EXPECT_EQ(r.h, 4);
  // Level 0 takes rows 0 to 3 and the 1 x 2 level takes rows 4 and 5. The 1 x 1 level would start
  // at column 1, outside a picture one pixel wide, so its three bytes are 0.
  EXPECT_EQ(r.chain, (byte_vector{0, 0, 7, 0, 1, 7, 0, 2, 7, 0, 3, 7, 0, 4, 7, 0, 5, 7, 0, 0, 0}));
}

TEST_F(PngTest, FoundThroughTheGzipLayerOfAnArchive) {
  // The picture is asked for without ".gz", so the lookup has to find the compressed member inside
  // the archive and unpack it.
  put("pack.saf", saf_of("arch/only.png.gz", gzip_of(rgb_png(1, 1, {9, 8, 7}))));
  png_read r = read_png("@arch/only.png");
  ASSERT_EQ(r.ok, 1);
  EXPECT_EQ(r.level0, (byte_vector{9, 8, 7}));
}

TEST_F(PngTest, RgbaLoaderAndItsFallback) {
  // A PNG without alpha gets 255, whereas a Q6 picture gets alpha 0 from the fallback. The second
  // level of this one is the mean of both pixels, (30, 40, 50).
  put("l/rgb.png", rgb_png(2, 1, {10, 20, 30, 50, 60, 70}));
  put("l/q7", std::string("Q7 1 1\n") + "\x05\x06\x07\x08");
  put("l/q6", std::string("Q6 1 1\n") + "\x05\x06\x07");
  put("l/junk", "P6 1 1 255\n\x01\x02\x03");
  struct Case {
    const char* name;
    int ok;
    byte_vector chain;  // every level, RGBA
  } cases[] = {
      {"@l/rgb.png", 1, {10, 20, 30, 255, 50, 60, 70, 255, 30, 40, 50, 255}},
      {"@l/q7", 1, {5, 6, 7, 8}},
      {"@l/q6", 1, {5, 6, 7, 0}},
      {"@l/junk", 0, {}},
      {"@l/missing", 0, {}},
  };
  for (const Case& c : cases) {
    uint8_t* pixels = nullptr;
    int32_t w = 0, h = 0;
    ASSERT_EQ(rgba_image_load(c.name, &pixels, &w, &h), c.ok) << c.name;
    if (!c.ok) continue;
    EXPECT_EQ(byte_vector(pixels, pixels + mip_chain_pixels(w, h) * 4), c.chain) << c.name;
    std::free(pixels);
  }
}

TEST_F(PngTest, DamagedAndRefusedFiles) {
  const std::string good = rgb_png(4, 4, byte_vector(48, 100));
  png_spec wide;
  wide.width = 20000;
  wide.colour_type = PNG_COLOR_TYPE_GRAY;
  wide.rows = byte_vector(20000, 0);
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"not a PNG", "P6 1 1 255\n\x01\x02\x03"},
      {"signature only", good.substr(0, 8)},
      {"cut inside the picture data", good.substr(0, good.size() - 20)},
      {"cut before the end chunk", good.substr(0, good.size() - 6)},
      {"damaged chunk", good.substr(0, 40) + "\x5A" + good.substr(41)},
      {"wider than the game takes", png_bytes(wide)},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    put("bad.png", c.bytes);
    // Both readers must refuse the same bytes, since each opens the file on its own.
    EXPECT_EQ(read_png("@bad.png").ok, 0) << c.what;
    int ok;
    read_grey16("@bad.png", &ok);
    EXPECT_EQ(ok, 0) << c.what;
  }
  EXPECT_EQ(read_png("@absent.png").ok, 0);
}

}  // namespace
