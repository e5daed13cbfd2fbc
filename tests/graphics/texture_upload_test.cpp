// Texture upload under a real GL context: the levels and bytes of a chain, reduction and resampling, wrapping and
// filters, compression, and the border colour.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "gl_fixture.h"
#include "graphics/mip_chain.h"
#include "graphics/texture_upload.h"
#include "image_fixture.h"

namespace {

class TextureUploadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gl_test_window_open(); }
  static void TearDownTestSuite() { gl_test_window_close(); }
  void SetUp() override {
    ASSERT_NE(gl_test_window(), nullptr);
    while (glGetError() != GL_NO_ERROR) {
    }
  }
};

// A chain whose every pixel tells its level and place: (level * 16 + x % 16, y % 256, level).
byte_vector marked_chain(int32_t w, int32_t h, int32_t depth) {
  byte_vector chain;
  for (int level = 0;; ++level) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t p[4] = {uint8_t(level * 16 + x % 16), uint8_t(y), uint8_t(level), 255};
        chain.insert(chain.end(), p, p + depth);
      }
    if (w * h == 1) break;
    w = mip_next_side(w);
    h = mip_next_side(h);
  }
  chain.resize(chain.size() + depth);  // the spare pixel
  return chain;
}

struct level_size {
  int w, h;
  bool operator==(const level_size&) const = default;
};

std::vector<level_size> levels_of(GLuint texture) {
  std::vector<level_size> out;
  glBindTexture(GL_TEXTURE_2D, texture);
  for (GLint n = 0; n < 20; ++n) {
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, n, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, n, GL_TEXTURE_HEIGHT, &h);
    if (w == 0) break;
    out.push_back({w, h});
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  return out;
}

byte_vector level_pixels(GLuint texture, GLint level, int depth) {
  glBindTexture(GL_TEXTURE_2D, texture);
  GLint w = 0, h = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
  byte_vector out(static_cast<size_t>(w) * h * depth);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, level, depth == 4 ? GL_RGBA : GL_RGB, GL_UNSIGNED_BYTE, out.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return out;
}

GLint parameter(GLuint texture, GLenum name) {
  GLint v = 0;
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexParameteriv(GL_TEXTURE_2D, name, &v);
  glBindTexture(GL_TEXTURE_2D, 0);
  return v;
}

TEST_F(TextureUploadTest, EveryLevelFromItsOwnPlace) {
  const byte_vector chain = marked_chain(256, 64, 3);
  const int64_t before = texture_memory_bytes;
  GLuint t = texture_upload(chain.data(), 256, 64, 3, 0);
  ASSERT_NE(t, 0u);
  EXPECT_EQ(texture_memory_bytes - before, 3 * mip_chain_pixels(256, 64));
  EXPECT_EQ(levels_of(t), (std::vector<level_size>{{256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4}, {8, 2},
                                                   {4, 1}, {2, 1}, {1, 1}}));
  size_t at = 0;
  int w = 256, h = 64;
  for (GLint n = 0; n < 9; ++n) {
    byte_vector expected(chain.begin() + at, chain.begin() + at + static_cast<size_t>(w) * h * 3);
    EXPECT_EQ(level_pixels(t, n, 3), expected) << "level " << n;
    at += expected.size();
    w = mip_next_side(w), h = mip_next_side(h);
  }
  // Level 0 alone: one level, its bytes only.
  const int64_t before_nomip = texture_memory_bytes;
  GLuint single = texture_upload_nomip(chain.data(), 256, 64, 3);
  EXPECT_EQ(levels_of(single).size(), 1u);
  EXPECT_EQ(texture_memory_bytes - before_nomip, 256 * 64 * 3);
  // Odd-width RGB rows are read packed.
  const byte_vector odd = marked_chain(3, 5, 3);
  GLuint packed = texture_upload_plain(odd.data(), 3, 5, 3);
  EXPECT_EQ(level_pixels(packed, 0, 3), byte_vector(odd.begin(), odd.begin() + 45));
  GLuint names[] = {t, single, packed};
  glDeleteTextures(3, names);
}

TEST_F(TextureUploadTest, ReductionAndResampling) {
  struct Case {
    int w, h, reduction;
    level_size first;
    int skipped;  // levels dropped before the upload
  } cases[] = {
      {512, 512, 2, {128, 128}, 2},
      {256, 256, 2, {128, 128}, 1},  // the second step would start below 129
      {128, 1024, 2, {128, 1024}, 0},
      {1024, 256, 1, {512, 128}, 1},
      {512, 512, 0, {512, 512}, 0},
  };
  for (const Case& c : cases) {
    const byte_vector chain = marked_chain(c.w, c.h, 4);
    const int64_t before = texture_memory_bytes;
    GLuint t = texture_create(chain.data(), c.w, c.h, 4, c.reduction, 0);
    std::vector<level_size> levels = levels_of(t);
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels[0], c.first) << c.w << "x" << c.h << " reduction " << c.reduction;
    EXPECT_EQ(texture_memory_bytes - before, 4 * mip_chain_pixels(c.first.w, c.first.h));
    byte_vector top = level_pixels(t, 0, 4);
    EXPECT_EQ(top[2], c.skipped) << "level 0 comes from chain level " << int(top[2]);

    // The same reduction in memory.
    auto* copy = static_cast<uint8_t*>(std::malloc(chain.size()));
    std::memcpy(copy, chain.data(), chain.size());
    int32_t w = c.w, h = c.h;
    uint8_t* prepared = image_prepare_levels(copy, &w, &h, 4, c.reduction);
    EXPECT_EQ((level_size{w, h}), c.first);
    EXPECT_EQ(prepared[2], c.skipped);
    EXPECT_EQ(0, std::memcmp(prepared, top.data(), top.size()));
    std::free(prepared);
    glDeleteTextures(1, &t);
  }

  // 100 x 60 becomes 128 x 64, each pixel the source pixel at (x * 100 / 128, y * 60 / 64).
  const byte_vector odd = marked_chain(100, 60, 3);
  GLuint t = texture_create(odd.data(), 100, 60, 3, 0, 0);
  EXPECT_EQ(levels_of(t).front(), (level_size{128, 64}));
  EXPECT_EQ(levels_of(t).size(), 8u);
  byte_vector top = level_pixels(t, 0, 3);
  for (int y : {0, 1, 31, 63})
    for (int x : {0, 1, 64, 127}) {
      const uint8_t* p = &top[(static_cast<size_t>(y) * 128 + x) * 3];
      EXPECT_EQ(p[0], (x * 100 / 128) % 16) << x << "," << y;
      EXPECT_EQ(p[1], y * 60 / 64) << x << "," << y;
    }
  glDeleteTextures(1, &t);

  // Reduction applies after resampling: 300 x 300 becomes 512 x 512, then reduction 1 gives 256 x 256.
  const byte_vector big = marked_chain(300, 300, 3);
  t = texture_create(big.data(), 300, 300, 3, 1, 0);
  EXPECT_EQ(levels_of(t).front(), (level_size{256, 256}));
  glDeleteTextures(1, &t);
}

TEST_F(TextureUploadTest, WrappingFiltersAndCompression) {
  const byte_vector chain = marked_chain(8, 8, 4);
  struct Case {
    int32_t flags;
    GLint wrap_s, wrap_t, min_filter;
  } cases[] = {
      {0, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_LINEAR_MIPMAP_NEAREST},
      {TEXTURE_REPEAT_S, GL_REPEAT, GL_CLAMP_TO_EDGE, GL_LINEAR_MIPMAP_NEAREST},
      {TEXTURE_REPEAT_T, GL_CLAMP_TO_EDGE, GL_REPEAT, GL_LINEAR_MIPMAP_NEAREST},
      {TEXTURE_REPEAT_S | TEXTURE_REPEAT_T | TEXTURE_LEVEL0_ONLY, GL_REPEAT, GL_REPEAT, GL_LINEAR},
  };
  for (const Case& c : cases) {
    GLuint t = texture_upload(chain.data(), 8, 8, 4, c.flags);
    EXPECT_EQ(parameter(t, GL_TEXTURE_WRAP_S), c.wrap_s) << c.flags;
    EXPECT_EQ(parameter(t, GL_TEXTURE_WRAP_T), c.wrap_t) << c.flags;
    EXPECT_EQ(parameter(t, GL_TEXTURE_MIN_FILTER), c.min_filter) << c.flags;
    EXPECT_EQ(parameter(t, GL_TEXTURE_MAG_FILTER), GL_LINEAR) << c.flags;
    glDeleteTextures(1, &t);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // A driver reporting version 1.x stores the texture uncompressed and it counts width x height x depth.
  const int32_t major = gl_caps.version_major;
  gl_caps.version_major = 1;
  int64_t before = texture_memory_bytes;
  GLuint t = texture_upload(chain.data(), 8, 8, 4, TEXTURE_COMPRESS);
  gl_caps.version_major = major;
  EXPECT_EQ(texture_memory_bytes - before, 4 * mip_chain_pixels(8, 8));
  glBindTexture(GL_TEXTURE_2D, t);
  GLint compressed = -1;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_ARB, &compressed);
  EXPECT_EQ(compressed, GL_FALSE);
  glDeleteTextures(1, &t);

  // A later driver may compress; each level then counts what the driver says it takes.
  before = texture_memory_bytes;
  t = texture_upload(chain.data(), 8, 8, 4, TEXTURE_COMPRESS);
  int64_t counted = 0;
  glBindTexture(GL_TEXTURE_2D, t);
  for (GLint n = 0, side = 8; side >= 1; ++n, side /= 2) {
    GLint is_compressed = 0, size = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, n, GL_TEXTURE_COMPRESSED_ARB, &is_compressed);
    if (is_compressed)
      glGetTexLevelParameteriv(GL_TEXTURE_2D, n, GL_TEXTURE_COMPRESSED_IMAGE_SIZE_ARB, &size);
    else
      size = side * side * 4;
    counted += size;
  }
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(texture_memory_bytes - before, counted);
  glDeleteTextures(1, &t);
}

TEST_F(TextureUploadTest, BorderColour) {
  auto border_of = [](const byte_vector& level0, int w, int h, int depth) {
    byte_vector chain(level0);
    chain.resize(static_cast<size_t>(mip_chain_pixels(w, h) + 1) * depth);
    mip_chain_build(chain.data(), w, h, depth, 0);
    GLuint t = texture_upload(chain.data(), w, h, depth, 0);
    std::vector<float> colour(4, -1.0f);
    glBindTexture(GL_TEXTURE_2D, t);
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, colour.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &t);
    return colour;
  };
  auto fill = [](int w, int h, std::initializer_list<uint8_t> pixel) {
    byte_vector out;
    for (int i = 0; i < w * h; ++i) out.insert(out.end(), pixel);
    return out;
  };
  using colour = std::vector<float>;
  EXPECT_EQ(border_of(fill(4, 4, {255, 0, 0}), 4, 4, 3), (colour{1, 0, 0, 0}));
  EXPECT_EQ(border_of(fill(4, 4, {255, 0, 0, 255}), 4, 4, 4), (colour{0, 0, 0, 0}));
  EXPECT_EQ(border_of(fill(1, 1, {0, 255, 255}), 1, 1, 3), (colour{0, 1, 1, 0}));

  // 3 x 3: the centre is not an edge pixel; corners count twice. Edge ring: four corners of (0, 0, 255) (eight
  // samples) beat four sides of (255, 255, 0) (four samples) although the centre is also (255, 255, 0).
  byte_vector ring = fill(3, 3, {255, 255, 0});
  for (int i : {0, 2, 6, 8}) ring[3 * i] = 0, ring[3 * i + 1] = 0, ring[3 * i + 2] = 255;
  EXPECT_EQ(border_of(ring, 3, 3, 3), (colour{0, 0, 1, 0}));

  // Channels fall into bins of value x 7 / 255: two near greens share a bin and together beat black.
  float c[4];
  const byte_vector binned = {36, 200, 72, 30, 210, 70, 0, 0, 0};  // 3 x 1: 3, 2 and 3 edge samples
  texture_border_colour(binned.data(), 3, 1, c);
  EXPECT_FLOAT_EQ(c[0], 0.0f / 7);
  EXPECT_FLOAT_EQ(c[1], 5.0f / 7);
  EXPECT_FLOAT_EQ(c[2], 1.0f / 7);
  EXPECT_FLOAT_EQ(c[3], 0.0f);
  // A tie is kept by the first bin in the scan, lower blue first: (0, 0, 0) wins over (255, 255, 255).
  const byte_vector tie = {255, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0};
  texture_border_colour(tie.data(), 2, 2, c);
  EXPECT_FLOAT_EQ(c[0], 0.0f);
  EXPECT_FLOAT_EQ(c[2], 0.0f);
}

}  // namespace

// A headless process has no GL context: every upload still gets a name of its own, never 0, and counts the bytes
// an uncompressed upload would have taken, so the texture cache and what callers decide on its names stay the same.
TEST(HeadlessTextureUpload, NamesOfItsOwnAndTheBytesCounted) {
  gl_headless = 1;
  const byte_vector chain = marked_chain(64, 32, 4);
  const int64_t before = texture_memory_bytes;
  const uint32_t full = texture_upload(chain.data(), 64, 32, 4, TEXTURE_COMPRESS);
  const uint32_t single = texture_upload_nomip(chain.data(), 64, 32, 4);
  const uint32_t created = texture_create(chain.data(), 64, 32, 4, 0, 0);
  const uint8_t white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
  const uint32_t plate = texture_from_mask("17", 64, 64, white, black);
  gl_headless = 0;
  const uint32_t names[] = {full, single, created, plate};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NE(names[i], 0u) << i;
    for (size_t j = 0; j < i; ++j) EXPECT_NE(names[i], names[j]) << i << " beside " << j;
  }
  EXPECT_EQ(texture_memory_bytes - before,
            2 * 4 * mip_chain_pixels(64, 32) + 64 * 32 * 4 + texture_upload_bytes(64, 64, 4));
}
