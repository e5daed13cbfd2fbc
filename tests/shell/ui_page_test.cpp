// A menu page of every widget kind drawn under Xvfb (test-outputs/ui_widgets_page.png): the page fitted into a
// wide and a square window, and the stored hit rectangles lying where the boxes were drawn.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/data_folders.h"
#include "base/file_index.h"
#include "graphics/font.h"
#include "graphics/gl_probe.h"
#include "graphics/image.h"
#include "platform/quav_gl_window.h"
#include "platform/quav_window.h"
#include "scene/scene_services.h"
#include "shell/settings.h"
#include "shell/ui.h"
#include "support/child_process.h"
#include "support/scratch_data.h"

namespace {

constexpr int W = 800;  // a 16:9 window: the 4:3 page is pillar-boxed, 600 pixels wide from x 100
constexpr int H = 450;

class UiPageTest : public ::testing::Test {
 protected:
  static quav_window* window;
  static std::string user;
  static void SetUpTestSuite() {
    window = quav_gl_window_create("Tarvex widget test", W, H, 24, 0, 16, 0, 0);
    if (!window || !quav_frame_begin(window)) return;
    gl_probe();
    user = scratch_user_enter("UiPageTest", TARVEX_BINARY_DIR "/data");
    fonts_load();
    menu_keys_bind(window);
    ui_install();
  }
  static void TearDownTestSuite() {
    if (window) {
      quav_frame_end(window);
      quav_gl_window_destroy(window);
    }
    scratch_data_leave(user);
  }
  void SetUp() override {
    ASSERT_NE(window, nullptr) << "the widget page test needs a display (run it under xvfb-run)";
    ASSERT_NE(font_main.texture, 0u);
  }
  // A view of half extents hx, hy at depth 1 over a window of w x h pixels.
  static void view(float hx, float hy, int w, int h) {
    screen_half_extent[0] = hx;
    screen_half_extent[1] = hy;
    window_size[0] = w;
    window_size[1] = h;
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-hx / 2, hx / 2, -hy / 2, hy / 2, 0.5, 10);  // hx, hy at depth 1, where the page lies
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }
};
quav_window* UiPageTest::window = nullptr;
std::string UiPageTest::user;

TEST_F(UiPageTest, ThePageIsCentredInWideAndSquareWindows) {
  view(float(W) / H, 1, W, H);
  ui_page wide = ui_begin_page(32, 0, -1);
  ui_end();
  EXPECT_FLOAT_EQ(wide.sx, H / 32.0f);
  EXPECT_FLOAT_EQ(wide.sy, -H / 32.0f);
  const widget_rect w = ui_rect_at(wide, 32 * 4 / 3.0f);  // the page's full width on its first line
  EXPECT_NEAR(w.x0, 100, 1);
  EXPECT_NEAR(w.x1, 700, 1);
  EXPECT_EQ(w.y0, 0);

  view(1, 1, 450, 450);  // square: letter-boxed, the 337.5 pixel high page from y 56.25
  ui_page square = ui_begin_page(32, 0, -1);
  ui_end();
  EXPECT_FLOAT_EQ(square.sx, 450 * 3 / (4 * 32.0f));
  const widget_rect s = ui_rect_at(square, 32 * 4 / 3.0f);
  EXPECT_EQ(s.x0, 0);
  EXPECT_NEAR(s.x1, 450, 1);
  EXPECT_NEAR(s.y0, 56, 1);
}

TEST_F(UiPageTest, APageOfEveryWidget) {
  view(float(W) / H, 1, W, H);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);

  const float m = UI_BORDER;
  const float width = 30.0f;
  button_widget plain = {"Plain Button", {}};
  button_widget lit = {"Highlighted Button", {}};
  button_widget dim = {"Striped Row 1", {}};
  button_widget dark = {"Striped Row 2", {}};
  label_widget start = {"Start", {}};
  label_widget start_lit = {"Start (highlighted)", {}};
  label_widget good = {"Shaders: available", {}};
  label_widget bad = {"Framebuffers: not available", {}};
  choice_setting choice = front_brake_setting;
  choice_setting choice_lit = stop_wheelies_setting;
  choice_lit.index = 2;
  slider_setting slider = laps_setting;  // 5 of 0..50
  slider_setting slider_lit = auto_clutch_rpms_setting;
  slider_lit.value = 2500;
  text_setting field = number_setting;
  std::vector<char> name(64, 0);
  text_setting field_lit = {"Name", 63, name.data(), 4, 1, {}};
  ui_text_field_set(&field_lit, "Joe Motocross");
  button_widget hidden = {"Hidden", {1, 2, 3, 4}};

  ui_page p = ui_begin_page(32, 0, -m - 1);
  ui_text_box("Widgets", ui_palette[UI_HEADING].text, ui_palette[UI_HEADING].box, UI_LABEL_WIDTH, 0.5f);
  ui_advance(&p, 0, -2);
  const float row = -(3 * m + 1);
  ui_button(&plain, 0, p, width, 0), ui_advance(&p, 0, row);
  ui_button(&lit, 1, p, width, 0), ui_advance(&p, 0, row);
  ui_button_styled(&dim, 0, p, width, 0, 1), ui_advance(&p, 0, row);
  ui_button_styled(&dark, 0, p, width, 0, 2), ui_advance(&p, 0, row);
  ui_label(&start, 0, p, width, 0.5f, ui_palette[UI_START].text, ui_palette[UI_START].box), ui_advance(&p, 0, row);
  ui_label(&start_lit, 1, p, width, 0.5f, ui_palette[UI_START_HIGHLIGHTED].text, ui_palette[UI_START_HIGHLIGHTED].box);
  ui_advance(&p, 0, row);
  ui_choice(&choice, 0, p, width, 0, 0.5f), ui_advance(&p, 0, row);
  ui_choice(&choice_lit, 1, p, width, 0, 0.5f), ui_advance(&p, 0, row);
  ui_slider(&slider, 0, p, width, 0, 0.5f), ui_advance(&p, 0, row);
  ui_slider(&slider_lit, 1, p, width, 0, 0.5f), ui_advance(&p, 0, row);
  ui_text_field(&field, 0, p, width, 0, 0.5f), ui_advance(&p, 0, row);
  ui_text_field(&field_lit, 1, p, width, 0, 0.5f), ui_advance(&p, 0, row);
  ui_label(&good, 0, p, width, 0, ui_palette[UI_GOOD].text, ui_palette[UI_GOOD].box), ui_advance(&p, 0, row);
  ui_label(&bad, 0, p, width, 0, ui_palette[UI_BAD].text, ui_palette[UI_BAD].box);
  ui_hide_widget(&hidden.rect);
  ui_end();
  ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

  std::vector<uint8_t> pixels(size_t(W) * H * 3);
  glFinish();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
  const std::string folder = std::string(TARVEX_BINARY_DIR) + "/test-outputs";
  std::filesystem::create_directories(folder);
  EXPECT_EQ(png_write_rgb((folder + "/ui_widgets_page.png").c_str(), pixels.data(), W, H), 1);

  // The pixel at window x, y (y from the top, as the rectangles count it).
  auto at = [&](int32_t x, int32_t y) {
    const uint8_t* q = &pixels[(size_t(H - 1 - y) * W + x) * 3];
    return std::vector<int>{q[0], q[1], q[2]};
  };
  auto mid_y = [](const widget_rect& r) { return (r.y0 + r.y1) / 2; };

  // Rows lie one under the other, 1.375 lines apart, from the page's left edge.
  EXPECT_NEAR(plain.rect.x0, 100, 1);
  EXPECT_NEAR(plain.rect.x1 - plain.rect.x0, width * H / 32, 1);
  EXPECT_NEAR(lit.rect.y0 - plain.rect.y0, 1.375 * H / 32, 1);
  EXPECT_LT(plain.rect.y0, plain.rect.y1);
  widget_rect* rows[] = {&plain.rect, &lit.rect, &dim.rect, &dark.rect, &start.rect, &choice.rect, &hidden.rect,
                         nullptr};
  for (int32_t i = 0; i < 6; ++i) {
    widget_rect* r = rows[i];
    mouse_position[0] = r->x1 - 2;
    mouse_position[1] = mid_y(*r);
    EXPECT_EQ(ui_hit_test(rows), i);
  }

  // Near the right end of each box, where no text is: the box colour over black, as the rectangle says.
  const int32_t lit_grey = at(lit.rect.x1 - 3, mid_y(lit.rect))[0];
  EXPECT_NEAR(lit_grey, 0.9 * 0.8 * 255, 3);
  EXPECT_EQ(at(lit.rect.x1 - 3, mid_y(lit.rect))[2], lit_grey);
  EXPECT_NEAR(at(plain.rect.x1 - 3, mid_y(plain.rect))[0], 0.5 * 0.25 * 255, 3);
  EXPECT_NEAR(at(dim.rect.x1 - 3, mid_y(dim.rect))[0], 0.2 * 0.25 * 255, 3);
  EXPECT_NEAR(at(dark.rect.x1 - 3, mid_y(dark.rect))[0], 0.3 * 0.25 * 255, 3);
  const std::vector<int> green = at(start_lit.rect.x1 - 3, mid_y(start_lit.rect));
  EXPECT_NEAR(green[1], 0.8 * 255, 3);
  EXPECT_EQ(green[0], 0);
  EXPECT_NEAR(at(bad.rect.x1 - 3, mid_y(bad.rect))[0], 0.5 * 255, 3);
  EXPECT_EQ(at(lit.rect.x1 + 5, mid_y(lit.rect)), (std::vector<int>{0, 0, 0}));  // beyond the border: untouched

  // The slider bar: its stored ends inside the rectangle, filled a tenth of the way (5 of 0..50) in the text
  // colour of the normal pair, the rest in its box colour.
  EXPECT_GT(slider.bar_left, slider.rect.x0);
  EXPECT_EQ(slider.bar_right, slider.rect.x1);
  const int32_t bar = slider.bar_right - slider.bar_left;
  EXPECT_GT(at(slider.bar_left + bar / 20, mid_y(slider.rect))[0], 150);
  EXPECT_NEAR(at(slider.bar_left + bar / 2, mid_y(slider.rect))[0], 0.5 * 0.25 * 255, 3);
  // Highlighted and half full: the fill in the highlight pair's black text colour, the rest its light box colour.
  EXPECT_EQ(at(slider_lit.bar_left + bar / 4, mid_y(slider_lit.rect)), (std::vector<int>{0, 0, 0}));
  EXPECT_NEAR(at(slider_lit.bar_left + 3 * bar / 4, mid_y(slider_lit.rect))[0], 0.9 * 0.8 * 255, 3);
  // The text cursor of the highlighted field: an opaque grey cell over the fifth character.
  char before[5] = "Joe ";
  const int32_t cursor_x = field_lit.rect.x0 + int32_t((0.5f * width + m + text_width(before) + 0.1f) * H / 32);
  EXPECT_NEAR(at(cursor_x, field_lit.rect.y1 - 2)[0], 128, 2);
}

}  // namespace
