// Text drawing under GL: the quads of each glyph (taken back through GL's feedback mode), colour escapes and the
// palette, shadows and alignment, batches, the untouched state for blank text, and ink read back from the frame.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "font_fixture.h"
#include "gl_fixture.h"
#include "graphics/font.h"
#include "graphics/texture_upload.h"

namespace {

// One drawn glyph as GL saw it: its box in window units, its texture box and its colour.
struct quad {
  float x0, y0, x1, y1;
  float s0, t0, s1, t1;
  float colour[4];
};

class TextDrawTest : public data_folder_test {
 protected:
  static void SetUpTestSuite() { gl_test_window_open(); }
  static void TearDownTestSuite() { gl_test_window_close(); }
  void SetUp() override {
    data_folder_test::SetUp();
    ASSERT_NE(gl_test_window(), nullptr);
    put("font.png", two_row_font().png());
    font_build(&font_main, "@font.png", "AB-DE");  // advances A 0.8, B 0.6, - and space 1.0
    ASSERT_NE(font_main.pixels, nullptr);
    font_main.texture = texture_upload_plain(font_main.pixels, font_main.width, font_main.height, 4);
    std::free(font_main.pixels);
    font_main.pixels = nullptr;
    // Window units equal drawing units, the origin in the middle of the window (feedback() takes 32 off again).
    glViewport(0, 0, GL_TEST_SIZE, GL_TEST_SIZE);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-32, 32, -32, 32, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
  }
  void TearDown() override {
    GLuint t = font_main.texture;
    glDeleteTextures(1, &t);
    std::memset(&font_main, 0, sizeof font_main);
    data_folder_test::TearDown();
  }

  // Runs draw in feedback mode and pairs the triangles back into quads, in drawing order.
  template <typename Fn> std::vector<quad> feedback(Fn draw) {
    std::vector<float> buffer(200000);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    GLint n = glRenderMode(GL_RENDER);
    std::vector<quad> quads;
    std::vector<std::vector<float>> triangle_vertices;
    for (GLint i = 0; i < n;) {
      GLint token = static_cast<GLint>(buffer[i++]);
      if (token != GL_POLYGON_TOKEN) {
        ADD_FAILURE() << "unexpected feedback token " << token;
        break;
      }
      GLint count = static_cast<GLint>(buffer[i++]);
      EXPECT_EQ(count, 3);
      for (GLint v = 0; v < count; ++v, i += 11) triangle_vertices.emplace_back(&buffer[i], &buffer[i] + 11);
    }
    for (size_t v = 0; v + 6 <= triangle_vertices.size(); v += 6) {
      quad q{1e9f, 1e9f, -1e9f, -1e9f, 1e9f, 1e9f, -1e9f, -1e9f, {}};
      for (size_t k = v; k < v + 6; ++k) {
        const std::vector<float>& p = triangle_vertices[k];  // x y z, r g b a, s t r q
        const float x = p[0] - 32, y = p[1] - 32;
        q.x0 = std::min(q.x0, x), q.y0 = std::min(q.y0, y);
        q.x1 = std::max(q.x1, x), q.y1 = std::max(q.y1, y);
        q.s0 = std::min(q.s0, p[7]), q.t0 = std::min(q.t0, p[8]);
        q.s1 = std::max(q.s1, p[7]), q.t1 = std::max(q.t1, p[8]);
      }
      std::copy(&triangle_vertices[v][3], &triangle_vertices[v][3] + 4, q.colour);
      quads.push_back(q);
    }
    return quads;
  }

  std::vector<quad> drawn(const char* text, int32_t flags, float r = 0.2f, float g = 0.4f, float b = 0.6f,
                          float a = 0.5f) {
    return feedback([&] { text_draw(r, g, b, a, text, flags); });
  }
};

constexpr float EPS = 1e-4f;

void expect_box(const quad& q, float x0, float y0, float x1, float y1, const std::string& what) {
  EXPECT_NEAR(q.x0, x0, EPS) << what;
  EXPECT_NEAR(q.y0, y0, EPS) << what;
  EXPECT_NEAR(q.x1, x1, EPS) << what;
  EXPECT_NEAR(q.y1, y1, EPS) << what;
}

void expect_colour(const quad& q, std::vector<float> rgba, const std::string& what) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(q.colour[i], rgba[static_cast<size_t>(i)], EPS) << what << " channel " << i;
}

TEST_F(TextDrawTest, GlyphQuadsAndPen) {
  std::vector<quad> q = drawn("AB", TEXT_CALLER_COLOUR);
  ASSERT_EQ(q.size(), 2u);
  expect_box(q[0], 0, 0, 0.8f, 1, "A");
  expect_box(q[1], 0.8f, 0, 1.4f, 1, "B");
  // Texture boxes are the glyph rectangles; the top of the quad takes the glyph's top row.
  EXPECT_NEAR(q[0].s1, 4.0f / 13, EPS);
  EXPECT_NEAR(q[0].t1, 5.0f / 9, EPS);
  EXPECT_NEAR(q[1].s0, 4.0f / 13, EPS);

  struct Case {
    const char* text;
    std::vector<std::vector<float>> boxes;  // x0 y0 x1 y1 of each quad
  } cases[] = {
      {"A B", {{0, 0, 0.8f, 1}, {1.8f, 0, 2.4f, 1}}},
      {" A", {{1, 0, 1.8f, 1}}},
      {"A\nB", {{0, 0, 0.8f, 1}, {0, -1, 0.6f, 0}}},
      {"AB\rB", {{0, 0, 0.8f, 1}, {0.8f, 0, 1.4f, 1}, {0, 0, 0.6f, 1}}},
      {"\tA", {{8, 0, 8.8f, 1}}},
      {"--------\tA", {{0, 0, 1, 1}, {1, 0, 2, 1}, {2, 0, 3, 1}, {3, 0, 4, 1}, {4, 0, 5, 1}, {5, 0, 6, 1},
                       {6, 0, 7, 1}, {7, 0, 8, 1}, {16, 0, 16.8f, 1}}},
      {"\x1b[31mA", {{0, 0, 0.8f, 1}}},
      {"A\x1b[3", {{0, 0, 0.8f, 1}}},  // an unclosed sequence ends with the string
  };
  for (const Case& c : cases) {
    std::vector<quad> got = drawn(c.text, TEXT_CALLER_COLOUR);
    ASSERT_EQ(got.size(), c.boxes.size()) << c.text;
    for (size_t i = 0; i < got.size(); ++i)
      expect_box(got[i], c.boxes[i][0], c.boxes[i][1], c.boxes[i][2], c.boxes[i][3], c.text);
  }

  // Two sequences back to back: the second ESC is drawn (no glyph: advance 2/3) and "[31m" is text.
  std::vector<quad> back_to_back = drawn("\x1b[1m\x1b[31mA", TEXT_CALLER_COLOUR);
  ASSERT_EQ(back_to_back.size(), 6u);
  expect_box(back_to_back[0], 0, 0, 2.0f / 3, 1, "ESC");
  EXPECT_NEAR(back_to_back[0].s1, 0, EPS);  // an invisible texel
  expect_box(back_to_back[5], 10.0f / 3, 0, 10.0f / 3 + 0.8f, 1, "A");
  expect_colour(back_to_back[5], {0.45f, 0.65f, 0.85f, 0.5f}, "bold caller colour");
}

TEST_F(TextDrawTest, ColoursAndEscapes) {
  struct Case {
    const char* what;
    const char* text;
    int32_t flags;
    std::vector<std::vector<float>> colours;  // per quad
  } cases[] = {
      {"caller colour", "A", TEXT_CALLER_COLOUR, {{0.2f, 0.4f, 0.6f, 0.5f}}},
      {"bold caller colour", "A", TEXT_CALLER_COLOUR | TEXT_BOLD, {{0.45f, 0.65f, 0.85f, 0.5f}}},
      {"palette entry", "A", 3, {{0.75f, 0.75f, 0, 0.5f}}},
      {"bold palette entry", "A", 12, {{0, 0, 1, 0.5f}}},
      {"1;31 is bright red", "\x1b[1;31mA", TEXT_CALLER_COLOUR, {{1, 0, 0, 0.5f}}},
      {"31;1 is bright red too", "\x1b[31;1mA", TEXT_CALLER_COLOUR, {{1, 0, 0, 0.5f}}},
      {"no number returns to the caller", "\x1b[31mA\x1b[mB", TEXT_CALLER_COLOUR, {{0.75f, 0, 0, 0.5f},
                                                                                  {0.2f, 0.4f, 0.6f, 0.5f}}},
      {"0 returns to the caller", "\x1b[0mA", 9, {{0.2f, 0.4f, 0.6f, 0.5f}}},
      {"22 ends bold", "\x1b[22mA", TEXT_CALLER_COLOUR | TEXT_BOLD, {{0.2f, 0.4f, 0.6f, 0.5f}}},
      {"background code in the text pass", "\x1b[44mA", TEXT_CALLER_COLOUR, {{0.2f, 0.4f, 0.6f, 0.5f}}},
      {"background code in the shadow pass", "\x1b[44mA", TEXT_SHADOW_PASS | TEXT_CALLER_COLOUR,
       {{0, 0, 0.75f, 0.5f}}},
      {"after a background code, foreground codes apply", "\x1b[44mA\x1b[31mB",
       TEXT_SHADOW_PASS | TEXT_CALLER_COLOUR, {{0, 0, 0.75f, 0.5f}, {0.75f, 0, 0, 0.5f}}},
      {"foreground code in the shadow pass", "\x1b[31mA", TEXT_SHADOW_PASS | TEXT_CALLER_COLOUR,
       {{0.2f, 0.4f, 0.6f, 0.5f}}},
      {"escapes ignored", "\x1b[31mA", TEXT_IGNORE_ESCAPES | TEXT_CALLER_COLOUR, {{0.2f, 0.4f, 0.6f, 0.5f}}},
      {"other final byte", "\x1b[31HA", TEXT_CALLER_COLOUR, {{0.2f, 0.4f, 0.6f, 0.5f}}},
  };
  for (const Case& c : cases) {
    std::vector<quad> got = drawn(c.text, c.flags);
    ASSERT_EQ(got.size(), c.colours.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) expect_colour(got[i], c.colours[i], c.what);
  }
  // Bold caps each channel at 1.
  std::vector<quad> capped = drawn("A", TEXT_CALLER_COLOUR | TEXT_BOLD, 0.9f, 1.0f, 0.0f, 1.0f);
  ASSERT_EQ(capped.size(), 1u);
  expect_colour(capped[0], {1, 1, 0.25f, 1}, "capped");
}

TEST_F(TextDrawTest, ShadowsAlignmentAndBatches) {
  std::vector<quad> q = feedback([] { text_draw_shadowed(1, 1, 0, 0.8f, "A"); });
  ASSERT_EQ(q.size(), 2u);
  expect_box(q[0], 1.0f / 16, -1.0f / 16, 1.0f / 16 + 0.8f, 1 - 1.0f / 16, "shadow");
  expect_colour(q[0], {0, 0, 0, 0.4f}, "shadow");
  expect_box(q[1], 0, 0, 0.8f, 1, "text");
  expect_colour(q[1], {1, 1, 0, 0.8f}, "text");

  q = feedback([] { text_draw_shadowed_grey("A"); });
  ASSERT_EQ(q.size(), 2u);
  expect_colour(q[0], {0, 0, 0, 0.5f}, "grey shadow");
  expect_colour(q[1], {0.75f, 0.75f, 0.75f, 1}, "grey text");

  q = feedback([] { text_draw_centered(1, 1, 1, 1, 10, 20, "AB"); });  // 1.4 wide
  ASSERT_EQ(q.size(), 2u);
  expect_box(q[0], 14.3f, 0, 15.1f, 1, "centred");
  q = feedback([] { text_draw_centered_shadowed(1, 1, 1, 1, 10, 20, "AB"); });
  ASSERT_EQ(q.size(), 4u);
  expect_box(q[2], 14.3f, 0, 15.1f, 1, "centred after its shadow");
  q = feedback([] { text_draw_right_shadowed(1, 1, 1, 1, 30, "A\nAB"); });  // the last line is 1.4 wide
  ASSERT_EQ(q.size(), 6u);
  expect_box(q[5], 29.4f, -1, 30, 0, "right-aligned");
  glGetError();

  // 300 visible characters: every glyph is drawn, across two batches.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, 400, -10, 10, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  const std::string many(300, 'B');
  q = feedback([&] { text_draw_white(many.c_str()); });
  ASSERT_EQ(q.size(), 300u);
  EXPECT_NEAR(q[299].x1 + 32, 300 * 0.6f * GL_TEST_SIZE / 400, 1e-2);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextDrawTest, BlankTextLeavesTheStateAlone) {
  glBindTexture(GL_TEXTURE_2D, 0);
  for (const char* text : {"", "   ", " \t\n\r "}) {
    EXPECT_TRUE(drawn(text, TEXT_CALLER_COLOUR).empty()) << '"' << text << '"';
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);
  }
  // Visible text sets blending, texturing and the font texture, and leaves them set.
  drawn("A", TEXT_CALLER_COLOUR);
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), font_main.texture);
  // Without a font texture nothing is drawn.
  const uint32_t texture = font_main.texture;
  font_main.texture = 0;
  EXPECT_TRUE(drawn("A", TEXT_CALLER_COLOUR).empty());
  font_main.texture = texture;
}

TEST_F(TextDrawTest, InkStandsWhereTheGlyphsAre) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, GL_TEST_SIZE, 0, GL_TEST_SIZE, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glLoadIdentity();
  glScalef(16, 16, 1);  // a line is 16 pixels high: A covers x 0..12.8, B 12.8..22.4, "-" 22.4..38.4
  text_draw(1, 0, 0, 1, "AB-", TEXT_CALLER_COLOUR);
  glFinish();
  std::vector<uint8_t> frame = read_pixels();
  auto red = [&](int x, int y) { return frame[(static_cast<size_t>(y) * GL_TEST_SIZE + x) * 3]; };
  EXPECT_GT(red(6, 8), 200);   // inside A (inked)
  EXPECT_LT(red(17, 8), 20);   // inside B (empty cell)
  EXPECT_GT(red(30, 8), 200);  // inside "-" (inked)
  EXPECT_LT(red(6, 24), 20);   // above the line
  EXPECT_LT(red(45, 8), 20);   // after the text
  EXPECT_EQ(frame[(8 * GL_TEST_SIZE + 6) * 3 + 1], 0);  // the caller's colour modulates white ink
}

}  // namespace
