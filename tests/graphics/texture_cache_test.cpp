// The texture cache: one texture per name, the name rules, every source kind, links and their cycles, load
// generations and what their release frees, and the in-memory image cache.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/message_line.h"
#include "gl_fixture.h"
#include "graphics/mip_chain.h"
#include "graphics/texture_anim.h"
#include "graphics/texture_cache.h"
#include "graphics/texture_upload.h"
#include "image_fixture.h"
#include "platform/quav_log.h"

namespace {

// A Q6 or Q7 file of one colour: the first pixel's bytes, then zero differences.
std::string solid_delta(int w, int h, const byte_vector& colour) {
  // The colour's length picks the format: four bytes give Q7, and anything else gives a Q6 header,
  // so callers pass three or four bytes.
  std::string file = std::string(colour.size() == 4 ? "Q7 " : "Q6 ") + std::to_string(w) + " " + std::to_string(h) + "\n";
  file += as_text(colour);
  // The remaining pixels are differences of zero, so each repeats the one before. A 4 x 2 picture
  // in three-byte colour needs 4 * 2 * 3 - 3 = 21 zero bytes. The picture needs at least one
  // pixel, or the unsigned subtraction wraps to a huge length.
  file += std::string(static_cast<size_t>(w) * h * colour.size() - colour.size(), '\0');
  return file;
}

std::string solid_png(int w, int h, const byte_vector& rgb) {
  byte_vector pixels;
  for (int i = 0; i < w * h; ++i) pixels.insert(pixels.end(), rgb.begin(), rgb.end());
  return rgb_png(w, h, pixels);
}

std::string newest_message() {
  // next_line is one slot past the newest message. Adding CONSOLE_RING_LINES before the modulo
  // keeps the index in range when next_line is 0 and the newest message sits in the last slot.
  return console_ring.lines[(console_ring.next_line + CONSOLE_RING_LINES - 1) % CONSOLE_RING_LINES];
}

// The records the cache keeps are process-wide; each test starts with an empty cache and generation 0.
class TextureCacheTest : public data_folder_test {
 protected:
  static void SetUpTestSuite() { gl_test_window_open(); }
  static void TearDownTestSuite() { gl_test_window_close(); }
  void SetUp() override {
    data_folder_test::SetUp();
    // A fatal failure here skips the test body, so no test makes GL calls without a window.
    ASSERT_NE(gl_test_window(), nullptr);
    forget_everything();
  }
  void TearDown() override {
    forget_everything();
    data_folder_test::TearDown();
  }
  // Empties both caches through the ordinary release. The order matters: the records are marked
  // old while texture_generation is high, the release runs, and only then does the generation
  // return to 0. A test may also call this halfway through to make changed files be read again.
  static void forget_everything() {
    texture_generation = 1000000;  // everything but start-up textures is stale
    // Generation 0 marks start-up textures, which a release spares. Moving each record to 1 makes
    // those stale too, since 1 is neither 0 nor the current generation.
    for (int32_t i = 0; i < texture_cache.count; ++i) array_get<texture_record*>(&texture_cache, i)->generation = 1;
    for (int32_t i = 0; i < image_cache.count; ++i) array_get<image_record*>(&image_cache, i)->generation = 1;
    textures_release_stale();
    // Aliases live in a list of their own. One left behind would resolve a link name to the target
    // it had in an earlier test.
    texture_aliases.count = 0;
    texture_generation = 0;
    texture_reduction = 0;
    // Setting 1 compresses only the files that ask for it, so tests that don't touch the setting
    // get plain textures from plain files.
    texture_compress = 1;
    verbose_level = 0;
    texture_memory_bytes = 0;
  }
  // Level sizes and the first pixel of a texture.
  static std::pair<int, int> size_of(GLuint t, GLint level = 0) {
    GLint w = 0, h = 0;
    glBindTexture(GL_TEXTURE_2D, t);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    glBindTexture(GL_TEXTURE_2D, 0);
    return {w, h};
  }
  // Reads a whole level back and keeps four bytes, because glGetTexImage can't fetch part of a
  // level. The buffer must hold the full level first: 8 x 8 takes 256 bytes. Textures without
  // alpha read back with alpha 255.
  static byte_vector first_pixel(GLuint t, GLint level = 0) {
    auto [w, h] = size_of(t, level);
    byte_vector pixels(static_cast<size_t>(w) * h * 4);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    pixels.resize(4);
    return pixels;
  }
  static GLint parameter(GLuint t, GLenum name) {
    GLint v = 0;
    glBindTexture(GL_TEXTURE_2D, t);
    glGetTexParameteriv(GL_TEXTURE_2D, name, &v);
    glBindTexture(GL_TEXTURE_2D, 0);
    return v;
  }
  static GLint compressed(GLuint t) {
    GLint v = 0;
    glBindTexture(GL_TEXTURE_2D, t);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_ARB, &v);
    glBindTexture(GL_TEXTURE_2D, 0);
    return v;
  }
};

TEST_F(TextureCacheTest, EverySourceKindOncePerName) {
  put("s/q7", solid_delta(4, 4, {10, 20, 30, 40}));
  put("s/q6", solid_delta(4, 2, {50, 60, 70}));
  put("s/p6", "P6 2 2 255\n" + std::string(12, '\x7f'));
  put("s/pic.png", solid_png(8, 8, {1, 2, 3}));
  // The text file beside the picture, with ".info" added to its name, is what texture_info
  // returns. A texture without such a file gives null.
  put("s/pic.png.info", "[numberforeground:1,1,1]");
  put("s/empty", "");
  struct Case {
    const char* name;
    std::pair<int, int> size;
    // Expected RGBA bytes. Only the Q7 file carries its own alpha; the three-byte kinds are
    // expected with 255, and the P6 bytes 0x7f read back as 127.
    byte_vector pixel;
  } cases[] = {
      {"@s/q7", {4, 4}, {10, 20, 30, 40}},
      {"@s/q6", {4, 2}, {50, 60, 70, 255}},
      {"@s/p6", {2, 2}, {127, 127, 127, 255}},
      {"@s/pic.png", {8, 8}, {1, 2, 3, 255}},
  };
  for (const Case& c : cases) {
    texture_id id = texture_load(c.name);
    ASSERT_NE(id, 0u) << c.name;
    EXPECT_EQ(size_of(id), c.size) << c.name;
    EXPECT_EQ(first_pixel(id), c.pixel) << c.name;
    EXPECT_STREQ(texture_name(id), c.name + 0);
    EXPECT_EQ(texture_load(c.name), id) << "a second request is the same texture";
  }
  EXPECT_STREQ(texture_info(texture_load("@s/pic.png")), "[numberforeground:1,1,1]");
  EXPECT_EQ(texture_info(texture_load("@s/q7")), nullptr);
  // Each name was requested at least twice, yet there are four records for four names.
  EXPECT_EQ(texture_cache.count, 4);
  EXPECT_EQ(texture_name(0), nullptr);
  EXPECT_EQ(texture_info(123456), nullptr);

  // Nothing to load: 0, and only a verbose run says so.
  EXPECT_EQ(texture_load("@s/empty"), 0u);
  // Blanks the newest line in place without moving next_line. If the quiet request below logged
  // anything, newest_message would return that text instead of the empty string.
  console_ring.lines[(console_ring.next_line + CONSOLE_RING_LINES - 1) % CONSOLE_RING_LINES][0] = 0;
  EXPECT_EQ(texture_load("@s/absent.png"), 0u);
  EXPECT_EQ(newest_message(), "");
  verbose_level = 1;
  EXPECT_EQ(texture_load("@s/absent.png"), 0u);
  EXPECT_EQ(newest_message(), "Can't open texture \"@s/absent.png\"");
  // Failed requests leave no record behind, so the count is the same as before them.
  EXPECT_EQ(texture_cache.count, 4);
}

TEST_F(TextureCacheTest, NameRules) {
  // Reduction: "!" exempts, and whichever request loads a name first decides.
  texture_reduction = 2;
  put("n/big.png", solid_png(512, 512, {9, 9, 9}));
  put("n/other.png", solid_png(512, 512, {9, 9, 9}));
  // The "!" steers the load but isn't part of the cached name. The plain request below therefore
  // finds this texture at its full 512, although a reduction of 2 is in force.
  texture_id exempt = texture_load("!@n/big.png");
  EXPECT_EQ(size_of(exempt).first, 512);
  EXPECT_EQ(texture_load("@n/big.png"), exempt);
  texture_id reduced = texture_load("@n/other.png");
  // Two halvings: 512 to 256 to 128. The later "!" request gets this same reduced texture, because
  // a cached name isn't loaded again.
  EXPECT_EQ(size_of(reduced).first, 128);
  EXPECT_EQ(texture_load("!@n/other.png"), reduced);
  EXPECT_STREQ(texture_name(exempt), "@n/big.png");

  // Letter case: the cached texture, with a warning.
  EXPECT_EQ(texture_load("@N/BIG.png"), exempt);
  EXPECT_EQ(newest_message(), "Warning: case mismatch on '@N/BIG.png'");

  // Wrapping from the name.
  struct Case {
    const char* file;
    GLint s, t;
  } cases[] = {
      {"w/mud-repeat.png", GL_REPEAT, GL_REPEAT},
      {"w/mud-hrepeat.png", GL_REPEAT, GL_CLAMP_TO_EDGE},
      {"w/mud-vrepeat.png", GL_CLAMP_TO_EDGE, GL_REPEAT},
      {"w/mud-repeat.q6", GL_REPEAT, GL_REPEAT},
      {"w/mud-repeatx.png", GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE},
  };
  // The wrap word counts only when it stands directly before the extension, whatever that
  // extension is. In "mud-repeatx.png" another letter follows it, so both directions stay clamped.
  for (const Case& c : cases) {
    put(c.file, std::string(c.file).ends_with(".q6") ? solid_delta(2, 2, {1, 1, 1}) : solid_png(2, 2, {1, 1, 1}));
    texture_id id = texture_load(("@" + std::string(c.file)).c_str());
    ASSERT_NE(id, 0u) << c.file;
    EXPECT_EQ(parameter(id, GL_TEXTURE_WRAP_S), c.s) << c.file;
    EXPECT_EQ(parameter(id, GL_TEXTURE_WRAP_T), c.t) << c.file;
  }

  // Sides that are not powers of two are resampled, with a warning naming the texture.
  put("n/odd.png", solid_png(100, 60, {5, 5, 5}));
  texture_id odd = texture_load("@n/odd.png");
  // Each side goes up to the next power of two, 100 to 128 and 60 to 64. The reduction of 2 is
  // still set but takes nothing off, as these sides are already no larger than 128.
  EXPECT_EQ(size_of(odd), (std::pair{128, 64}));
  EXPECT_EQ(newest_message(), "Warning: Non power of 2 texture '@n/odd.png'");
  put("n/odd.p6", "P6 3 1 255\n" + std::string(9, '\x10'));
  EXPECT_EQ(size_of(texture_load("@n/odd.p6")), (std::pair{4, 1}));
  EXPECT_EQ(newest_message(), "Warning: Non power of 2 texture '@n/odd.p6'");
}

TEST_F(TextureCacheTest, CompressionFollowsTheFileAndTheSetting) {
  struct Case {
    bool file_asks;
    int32_t setting;
    // Setting 0 never compresses, 1 follows the file's request, and 2 compresses regardless of the
    // file.
    bool compressed;
  } cases[] = {
      {false, 0, false}, {true, 0, false}, {false, 1, false}, {true, 1, true}, {false, 2, true}, {true, 2, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    texture_compress = c.setting;
    // Each case needs a name of its own. A repeated name would return the texture cached under the
    // previous setting.
    const std::string file = "z/t" + std::to_string(n++) + ".png";
    png_spec spec;
    spec.width = spec.height = 8;
    spec.rows = byte_vector(8 * 8 * 3, 200);
    // A PNG asks for compression through a text entry reading "[compress]".
    if (c.file_asks) spec.texts_before = {"[compress]"};
    put(file, png_bytes(spec));
    texture_id id = texture_load(("@" + file).c_str());
    ASSERT_NE(id, 0u);
    EXPECT_EQ(compressed(id) != 0, c.compressed) << "file " << c.file_asks << " setting " << c.setting;
  }
}

TEST_F(TextureCacheTest, LinksAndTheirCycles) {
  // This picture is the placeholder that a link falls back on when its own target can't be
  // reached.
  put("colors/white.png", solid_png(1, 1, {255, 255, 255}));
  put("k/b.png", solid_png(2, 2, {0, 0, 200}));
  // The line break and blanks around the target name are not part of it; the link must still reach
  // "@k/b.png".
  put("k/to_b", "LINK\n  @k/b.png  \n");
  texture_id b = texture_load("@k/to_b");
  ASSERT_NE(b, 0u);
  EXPECT_EQ(first_pixel(b), (byte_vector{0, 0, 200, 255}));
  EXPECT_STREQ(texture_name(b), "@k/b.png");  // a link has no record of its own
  EXPECT_EQ(texture_load("@k/to_b"), b);
  EXPECT_EQ(texture_load("@k/b.png"), b);
  EXPECT_EQ(texture_cache.count, 1);

  // A names B and B names A: the inner request meets A's alias, which still names the placeholder.
  put("k/a", "LINK @k/b_back");
  put("k/b_back", "LINK @k/a");
  // Loading "@k/a" follows its link to "@k/b_back", whose link asks for "@k/a" again. That inner
  // request ends at the placeholder, and both outer requests return its texture.
  texture_id cycle = texture_load("@k/a");
  ASSERT_NE(cycle, 0u);
  EXPECT_STREQ(texture_name(cycle), "@colors/white.png");
  int pointing_at_white = 0;
  for (int32_t i = 0; i < texture_aliases.count; ++i) {
    const texture_alias& alias = array_get<texture_alias>(&texture_aliases, i);
    if (std::string(alias.name) == "@k/a" || std::string(alias.name) == "@k/b_back") {
      EXPECT_STREQ(alias.target, "@colors/white.png");
      ++pointing_at_white;
    }
  }
  // Without this count the loop would pass on an empty alias list. Both link names must have left
  // an alias.
  EXPECT_EQ(pointing_at_white, 2);
  EXPECT_EQ(texture_load("@k/b_back"), cycle);

  // A link to something missing gives 0, and the next request the placeholder.
  put("k/dangling", "LINK @k/nothing.png");
  EXPECT_EQ(texture_load("@k/dangling"), 0u);
  // The failed request left an alias that still names the placeholder. This request follows the
  // alias, not the file, and gets the white texture already cached by the cycle.
  EXPECT_EQ(texture_load("@k/dangling"), cycle);

  // A placeholder that links to itself, and a long chain of links, end without running away.
  forget_everything();
  // Rewriting the placeholder works only because the caches were just emptied; a cached white
  // texture would be returned without reading the file. Now the fallback itself leads nowhere, so
  // the self-link ends in 0.
  put("colors/white.png", "LINK @colors/white.png");
  put("k/self", "LINK @k/self");
  EXPECT_EQ(texture_load("@k/self"), 0u);
  // Files 0 to 99 are links and file 100 is the picture. Starting at 0 means following 100 links,
  // which is refused; starting at 90 means following 10, which succeeds.
  for (int i = 0; i < 100; ++i) put("chain/" + std::to_string(i), "LINK @chain/" + std::to_string(i + 1));
  put("chain/100", solid_delta(1, 1, {1, 2, 3}));
  EXPECT_EQ(texture_load("@chain/0"), 0u);
  EXPECT_NE(texture_load("@chain/90"), 0u);
}

TEST_F(TextureCacheTest, GenerationsDecideWhatIsReleased) {
  put("g/hud.png", solid_png(4, 4, {1, 1, 1}));
  put("g/track1.png", solid_png(4, 4, {2, 2, 2}));
  put("g/track2.png", solid_png(4, 4, {3, 3, 3}));
  // The numbers after ANIM1 are steps, pictures, ticks per step and the loop flag. Then come one
  // picture index for each step and the pictures themselves. This is one step showing picture 0.
  put("g/seq", "ANIM1 1 1 1 0\n0\n" + solid_delta(2, 2, {1, 2, 3, 4}));
  const int64_t texture_bytes = texture_upload_bytes(4, 4, 3);

  texture_id hud = texture_load("@g/hud.png");  // start-up: generation 0
  texture_generation = 1;                        // first track
  texture_id track1 = texture_load("@g/track1.png");
  texture_id seq = texture_load("@g/seq");
  ASSERT_NE(seq, 0u);
  EXPECT_EQ(texture_animations.count, 1);

  texture_generation = 2;  // the next track: race start counts afresh
  texture_memory_bytes = 0;
  // Besides being counted, the reuse moves the record to generation 2. That is why the release
  // below keeps track1 and drops the sequence, which was last requested in generation 1.
  EXPECT_EQ(texture_load("@g/track1.png"), track1);  // reused: counted again
  EXPECT_EQ(texture_memory_bytes, texture_bytes);
  EXPECT_EQ(texture_load("@g/hud.png"), hud);  // start-up textures are never counted again
  EXPECT_EQ(texture_memory_bytes, texture_bytes);
  texture_id track2 = texture_load("@g/track2.png");
  verbose_level = 1;
  textures_release_stale();
  EXPECT_TRUE(glIsTexture(track1));
  EXPECT_TRUE(glIsTexture(hud));
  EXPECT_FALSE(glIsTexture(seq));
  EXPECT_EQ(texture_name(seq), nullptr);
  EXPECT_EQ(texture_animations.count, 0);
  EXPECT_EQ(newest_message(), "deleting anim 0 for tid " + std::to_string(seq));
  // The texture's message comes first and its animation's second, so this one sits two slots
  // behind next_line.
  EXPECT_EQ(console_ring.lines[(console_ring.next_line + CONSOLE_RING_LINES - 2) % CONSOLE_RING_LINES],
            "deleting tid " + std::to_string(seq) + " (@g/seq)");

  texture_generation = 3;
  // Nothing was requested in generation 3, so both track textures go and only the start-up texture
  // remains.
  textures_release_stale();
  EXPECT_FALSE(glIsTexture(track1));
  EXPECT_FALSE(glIsTexture(track2));
  EXPECT_TRUE(glIsTexture(hud));
  EXPECT_EQ(texture_cache.count, 1);
  EXPECT_STREQ(texture_name(hud), "@g/hud.png");
  // A released name loads afresh.
  EXPECT_NE(texture_load("@g/track1.png"), 0u);
  EXPECT_EQ(texture_cache.count, 2);
}

TEST_F(TextureCacheTest, AnimatedTextures) {
  // Three steps of four ticks over two 4 x 2 pictures: red, green, red.
  const std::string red = solid_delta(4, 2, {255, 0, 0, 255}), green = solid_delta(4, 2, {0, 255, 0, 255});
  put("a/hold.seq", "ANIM1 3 2 4 0\n0 1 0\n" + red + green);
  // The same steps with the loop flag set. Blanks separate the header numbers as well as line
  // breaks do.
  put("a/loop.seq", "ANIM1 3 2 4 1 0 1 0 " + red + green);
  texture_id hold = texture_load("@a/hold.seq");
  texture_id loop = texture_load("@a/loop.seq");
  ASSERT_NE(hold, 0u);
  ASSERT_NE(loop, 0u);
  EXPECT_EQ(size_of(hold), (std::pair{4, 2}));
  const byte_vector R = {255, 0, 0, 255}, G = {0, 255, 0, 255};
  struct Step {
    int32_t tick;
    byte_vector hold, loop;
  } steps[] = {
      {0, R, R}, {3, R, R}, {4, G, G}, {8, R, R}, {12, R, R}, {16, R, G}, {1000, R, G}, {-5, R, G},
  };
  for (const Step& s : steps) {
    texture_anims_update(s.tick);
    EXPECT_EQ(first_pixel(hold), s.hold) << "tick " << s.tick;
    EXPECT_EQ(first_pixel(loop), s.loop) << "tick " << s.tick;
  }
  // Going back to tick 0 first makes the following update a real change from red to green.
  texture_anims_update(0);
  texture_anims_update(4);
  // A 4 x 2 texture has levels 4 x 2, 2 x 1 and 1 x 1. If a step replaced only level 0, the
  // smaller ones would still show the old picture.
  for (GLint level = 0; level < 3; ++level) EXPECT_EQ(first_pixel(loop, level), G) << "every level, " << level;

  // Stopped, the picture stays; started at tick 100, step 0 shows from 100 on.
  texture_anim_stop(loop);
  // Tick 8 is step 2, red, for a running animation, so a picture that is still green shows that
  // the stop took hold.
  texture_anims_update(8);
  EXPECT_EQ(first_pixel(loop), G);
  texture_anim_start(loop, 100);
  texture_anims_update(50);
  EXPECT_EQ(first_pixel(loop), R);
  // Ticks now count from the start given above: 104 - 100 = 4, which is step 1, green.
  texture_anims_update(104);
  EXPECT_EQ(first_pixel(loop), G);
  texture_anim_stop(987654);  // ids without an animation are ignored
  texture_anim_start(987654, 0);

  // PNG frames named on their own lines, sequence images neither reduced nor resampled.
  texture_reduction = 3;
  byte_vector blue_pixels;
  for (int i = 0; i < 300 * 200; ++i) blue_pixels.insert(blue_pixels.end(), {0, 0, 255});
  put("a/f0.png", rgb_png(300, 200, blue_pixels));
  put("a/f1.png", solid_png(300, 200, {0, 0, 100}));
  // The sequence begins with picture 1, so the first pixel is f1's blue of 100 and not f0's 255.
  // Blanks around a frame's name are skipped.
  put("a/png.seq", "ANIM1 2 2 1 1\n1 0\nPNG @a/f0.png\nPNG   @a/f1.png  \n");
  texture_id frames = texture_load("@a/png.seq");
  ASSERT_NE(frames, 0u);
  EXPECT_EQ(size_of(frames), (std::pair{300, 200}));
  EXPECT_EQ(first_pixel(frames), (byte_vector{0, 0, 100, 255}));
}

TEST_F(TextureCacheTest, RefusedSequences) {
  // The file is a 7-byte header and 16 pixel bytes. The case that keeps its first 12 bytes
  // therefore has only 5 of the 16.
  const std::string q7 = solid_delta(2, 2, {1, 2, 3, 4});
  put("r/f.png", solid_png(2, 2, {1, 2, 3}));
  // Twice as wide as f.png, for the size mismatch. The depth mismatch pairs the three-channel
  // f.png with the four-channel Q7 picture.
  put("r/wide.png", solid_png(4, 2, {1, 2, 3}));
  struct Case {
    const char* what;
    std::string file;
    std::string message;  // the newest message afterwards ("" when none is shown)
  } cases[] = {
      {"frame ticks 0", "ANIM1 1 1 0 0 0 " + q7, ""},
      {"negative frame ticks", "ANIM1 1 1 -3 0 0 " + q7, ""},
      {"sequence entry past the pictures", "ANIM1 2 1 1 0 0 1 " + q7, ""},
      {"negative sequence entry", "ANIM1 1 1 1 0 -1 " + q7, ""},
      {"no steps", "ANIM1 0 1 1 0 " + q7, ""},
      {"too few numbers", "ANIM1 1 1", ""},
      {"sequence cut short", "ANIM1 3 1 1 0 0", ""},
      {"huge counts", "ANIM1 2000000000 2000000000 1 0 0", ""},
      {"unknown frame token", "ANIM1 1 2 1 0 0 " + q7 + "GIF x\n", "Error reading .seq frame 1"},
      {"Q7 frame cut short", "ANIM1 1 2 1 0 0 " + q7 + q7.substr(0, 12), "Error reading .seq frame 1"},
      {"PNG name missing at the end", "ANIM1 1 1 1 0 0 PNG", "EOF while reading .seq"},
      {"PNG frame missing", "ANIM1 1 1 1 0 0 PNG @r/none.png\n", "Can't read @r/none.png"},
      {"PNG frame by a plain path", "ANIM1 1 1 1 0 0 PNG " + data + "r/f.png\n",
       ("Can't read " + data + "r/f.png").substr(0, CONSOLE_LINE_BYTES - 1)},
      {"PNG frame outside the data folders", "ANIM1 1 1 1 0 0 PNG @r/../r/f.png\n", "Can't read @r/../r/f.png"},
      {"frames of another size", "ANIM1 1 2 1 0 0 PNG @r/f.png\nPNG @r/wide.png\n", "Width/height mismatch reading .seq"},
      {"frames of another depth", "ANIM1 1 2 1 0 0 PNG @r/f.png\n" + q7, "Depth mismatch reading .seq"},
      {"a later frame unreadable after a mismatch",
       "ANIM1 1 3 1 0 0 PNG @r/f.png\nPNG @r/wide.png\nGIF x\n", "Error reading .seq frame 2"},
  };
  int n = 0;
  // Malformed headers and sequences are refused silently, while frame errors leave a message. In
  // the last case reading goes on past the mismatch in frame 1, so the newest message is the one
  // about frame 2.
  for (const Case& c : cases) {
    const std::string name = "r/s" + std::to_string(n++);
    put(name, c.file);
    // Clears the previous case's message; otherwise a case that expects no message would see the
    // old one.
    console_ring.lines[(console_ring.next_line + CONSOLE_RING_LINES - 1) % CONSOLE_RING_LINES][0] = 0;
    EXPECT_EQ(texture_load(("@" + name).c_str()), 0u) << c.what;
    EXPECT_EQ(newest_message(), c.message) << c.what;
  }
  // A refused file must leave nothing half made, even when some of its frames were read before the
  // error.
  EXPECT_EQ(texture_animations.count, 0);
  EXPECT_EQ(texture_cache.count, 0);
}

TEST_F(TextureCacheTest, ImageCache) {
  put("i/rgb.png", solid_png(256, 256, {7, 8, 9}));
  put("i/q7", solid_delta(2, 2, {1, 2, 3, 4}));
  put("i/p6", "P6 3 1 255\n" + std::string(9, '\x20'));
  texture_reduction = 1;
  uint8_t* pixels = nullptr;
  int32_t w = 0, h = 0;
  ASSERT_EQ(image_load("@i/rgb.png", &pixels, &w, &h), 1);
  EXPECT_EQ(w, 128);  // reduced once
  EXPECT_EQ(h, 128);
  EXPECT_EQ(byte_vector(pixels, pixels + 4), (byte_vector{7, 8, 9, 255}));
  // Widened to RGBA on every level, down to 1 x 1.
  const size_t last = static_cast<size_t>(mip_chain_pixels(128, 128) - 1) * 4;
  // The 128 x 128 chain holds 16384 + 4096 + 1024 + 256 + 64 + 16 + 4 + 1 = 21845 pixels, so the 1
  // x 1 level starts at byte 21844 * 4 = 87376.
  EXPECT_EQ(byte_vector(pixels + last, pixels + last + 4), (byte_vector{7, 8, 9, 255}));
  EXPECT_STREQ(image_name(pixels), "@i/rgb.png");
  uint8_t* again = nullptr;
  ASSERT_EQ(image_load("@I/RGB.png", &again, &w, &h), 1);
  // The same address, not just equal pixels: one buffer serves every request for the name, so
  // callers share it.
  EXPECT_EQ(again, pixels);
  EXPECT_EQ(newest_message(), "Warning: case mismatch on '@I/RGB.png'");

  ASSERT_EQ(image_load("!@i/p6", &pixels, &w, &h), 1);  // resampled to 4 x 1
  EXPECT_EQ(w, 4);
  EXPECT_EQ(byte_vector(pixels, pixels + 4), (byte_vector{32, 32, 32, 255}));
  ASSERT_EQ(image_load("@i/q7", &pixels, &w, &h), 1);
  EXPECT_EQ(byte_vector(pixels, pixels + 4), (byte_vector{1, 2, 3, 4}));
  EXPECT_EQ(image_load("@i/missing", &pixels, &w, &h), 0);
  EXPECT_EQ(image_name(nullptr), nullptr);

  // Generations: reused images stay, others of older generations go.
  texture_generation = 1;
  // Reuse must leave this image at generation 0. Were it moved to 1, the release in generation 2
  // would drop it.
  ASSERT_EQ(image_load("@i/q7", &pixels, &w, &h), 1);  // generation 0: stays 0
  put("i/track.png", solid_png(2, 2, {1, 1, 1}));
  ASSERT_EQ(image_load("@i/track.png", &pixels, &w, &h), 1);
  texture_generation = 2;
  textures_release_stale();
  // The image loaded in generation 1 is gone. Its old address is only passed as a key here and
  // isn't read through.
  EXPECT_EQ(image_name(pixels), nullptr);
  // The three left are the generation 0 images: rgb.png, p6 and q7.
  EXPECT_EQ(image_cache.count, 3);
}

}  // namespace
