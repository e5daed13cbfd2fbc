// The Graphics/Sound Setup screen (presets, video mode and its switch, cameras, volume) and the Advanced Graphics
// Setup screen (the twelve settings the presets set, with what the driver can do beside the method and shaders).
#include <GL/gl.h>

#include <cmath>

#include "bike/dirt_spray.h"
#include "graphics/font.h"
#include "graphics/gl_probe.h"
#include "graphics/model_draw.h"
#include "platform/quav_window.h"
#include "shell/config_values.h"
#include "shell/game_run.h"
#include "shell/graphics_presets.h"
#include "shell/menu.h"
#include "shell/settings.h"
#include "shell/shell_doors.h"
#include "shell/shell_services.h"
#include "shell/startup_lists.h"

// Draws the two graphics setup screens and applies their keys to settings that live elsewhere. In
// both, the row number ties three things together: the draw position, the branch that takes the
// key and the slot in the rectangle list, so a change to one needs the others. The first screen
// has a fixed row order, while the second follows the graphics_presets table. Most edits just
// change a stored setting, but the mode button, roost density and reflections also reach the
// running game. The video mode call goes through this pointer, so another function can take its
// place.
int (*menu_set_video_mode)(quav_window* window, int32_t width, int32_t height, int32_t flags) = quav_window_set_mode;

namespace {

// Two navigation buttons, four presets, the mode and its switch, two camera choices and six
// sliders: 2 + 4 + 2 + 2 + 6 = 16.
constexpr int32_t GRAPHICS_ROWS = 16;
constexpr int32_t ADVANCED_ROWS = 1 + GRAPHICS_PRESET_SETTINGS;
constexpr float RIGHT_COLUMN = 21.33f;
constexpr float PRESET_WIDTH = 20.663334f;
constexpr float NARROW_ROW = 31.67f;  // the method and shader rows, with their availability box beside
constexpr float NARROW_SHARE = 0.66303545f;
// The three borders taken off here are the ones availability_box adds to its offset, so the box
// ends at 31.67 + 10.996668 - 0.67, about 42.0, whatever UI_BORDER is.
constexpr float TAG_WIDTH = 10.996668f - 3 * UI_BORDER - 0.67f;

// Render methods by item index: 2 "Hardware/Direct", 3 "Shaders/Copy", 4 "Shaders/Direct".
constexpr int32_t METHOD_HARDWARE_DIRECT = 2, METHOD_SHADERS_COPY = 3, METHOD_SHADERS_DIRECT = 4;

button_widget back_to_main = {"Back to Main Menu", {}};
button_widget to_advanced = {"Advanced Graphics Setup", {}};
button_widget preset_buttons[GRAPHICS_PRESET_COUNT] = {{"Use Compatibility Settings", {}},
                                                       {"Use High FPS Settings", {}},
                                                       {"Use Normal Settings", {}},
                                                       {"Use High Detail Settings", {}}};
button_widget switch_mode = {"Switch To Selected Mode Now", {}};
// Entry i is row 10 + i. Drawing, keys and the rectangle list all index this array, so reordering
// it moves all three together.
slider_setting* const view_sliders[6] = {&fov_setting,
                                         &first_person_height_setting,
                                         &first_person_angle_setting,
                                         &third_person_height_setting,
                                         &third_person_distance_setting,
                                         &volume_setting};
// The extra slot holds the null that ends the hit-test scan.
widget_rect* graphics_rects[GRAPHICS_ROWS + 1];

void heading_box(const char* text, float width, float align) {
  const ui_colour_pair& h = ui_palette[UI_HEADING];
  ui_text_box(text, h.text, h.box, width, align);
}

void graphics_draw() {
  menu_draw_background();
  ui_page page = menu_begin_screen("Graphics/Sound Setup", 0.67f);
  // Remembers the height of the first row, because the right column starts level with it after the
  // left column has moved down.
  const ui_page top = page;
  ui_button(&back_to_main, menu_row == 0, page, UI_LABEL_WIDTH, 0);
  menu_next_row(&page);
  ui_button(&to_advanced, menu_row == 1, page, UI_LABEL_WIDTH, 0);
  // The page is below top by now, so top.y - page.y is a move back up while x goes right.
  ui_advance(&page, RIGHT_COLUMN, top.y - page.y);
  heading_box(menu_graphics_preset_heading(), PRESET_WIDTH, 0.5f);
  for (int32_t i = 0; i < GRAPHICS_PRESET_COUNT; ++i) {
    menu_next_row(&page);
    ui_button(&preset_buttons[i], menu_row == 2 + i, page, PRESET_WIDTH, 0.5f);
  }
  // Returns to the left margin from the last preset, four rows below the top. The left column used
  // just one row step, so the full-width rows start below both columns.
  ui_advance(&page, -RIGHT_COLUMN, -0.5f);
  menu_next_row(&page);
  ui_choice(&video_mode_setting, menu_row == 6, page, MENU_LIST_WIDTH, 0, 0.5f);
  menu_next_row(&page);
  ui_button(&switch_mode, menu_row == 7, page, MENU_LIST_WIDTH, 0.5f);
  ui_advance(&page, 0, -0.5f);
  menu_next_row(&page);
  ui_choice(&hide_rider_setting, menu_row == 8, page, MENU_LIST_WIDTH, 0, 0.5f);
  menu_next_row(&page);
  ui_choice(&rigid_camera_setting, menu_row == 9, page, MENU_LIST_WIDTH, 0, 0.5f);
  for (int32_t i = 0; i < 6; ++i) {
    menu_next_row(&page);
    ui_slider(view_sliders[i], menu_row == 10 + i, page, MENU_LIST_WIDTH, 0, 0.5f);
  }
  ui_advance(&page, 0, -1.5f);
  glPushMatrix();
  text_draw_centered(1, 0, 0, 1, 0, MENU_LIST_WIDTH, "Some settings will not take effect until next restart");
  glTranslatef(0, -1.0f, 0);
  // The scale also shrinks the steps that follow: four steps of 1.0 move down 3.0 page lines in
  // all.
  glScalef(0.75f, 0.75f, 1);
  const char* lines[4] = {"Driver info:", gl_caps.vendor, gl_caps.renderer, gl_caps.version};
  for (const char* line : lines) {
    // A driver string that is null is shown as the word NULL instead of being passed on to the
    // text drawing.
    text_draw_color(0.9f, 0.9f, 0.9f, 1, line ? line : "NULL");
    glTranslatef(0, -1.0f, 0);
  }
  glPopMatrix();
  ui_end();
}

void switch_to_selected_mode() {
  const int32_t index = video_mode_setting.index;
  // Index 1 is the windowed choice, sized from the configuration. It is tested first, so entry 1
  // of video_mode_sizes is never used here; other indexes within the table go fullscreen.
  if (index == 1) {
    menu_set_video_mode(main_window, config_values.xres, config_values.yres, 0);
  } else if (index >= 0 && index < video_mode_count && video_mode_sizes) {
    menu_set_video_mode(main_window, video_mode_sizes[index].width, video_mode_sizes[index].height, QUAV_FULLSCREEN);
  }
  window_video_mode = index;  // recorded whether or not the platform could switch
}

void graphics_key(int32_t code, int32_t) {
  // Moving comes first, so the key that changes the row is also offered to the row it lands on.
  menu_move_row(code, GRAPHICS_ROWS - 1);
  const int32_t row = menu_row;
  if (row == 0) {
    if (ui_button_pressed(&back_to_main, code)) menu_show(MENU_MAIN);
  } else if (row == 1) {
    if (ui_button_pressed(&to_advanced, code)) menu_show(MENU_ADVANCED_GRAPHICS);
  } else if (row <= 5) {
    // Rows 0 and 1 are handled above, so this covers 2..5: row 4 applies preset 2, the normal
    // settings.
    if (ui_button_pressed(&preset_buttons[row - 2], code)) graphics_preset_apply(row - 2);
  } else if (row == 6) {
    ui_choice_key(&video_mode_setting, code);
  } else if (row == 7) {
    if (ui_button_pressed(&switch_mode, code)) switch_to_selected_mode();
  } else if (row == 8) {
    ui_choice_key(&hide_rider_setting, code);
  } else if (row == 9) {
    ui_choice_key(&rigid_camera_setting, code);
  } else {
    // The clamp leaves 10..15 for this branch, which keeps the index within the six sliders.
    ui_slider_key(view_sliders[row - 10], code);
  }
}

// Advanced Graphics Setup.
button_widget back_to_graphics = {"Back to Graphics/Sound Menu", {}};
widget_rect* advanced_rects[ADVANCED_ROWS + 1];

// A preset row holds a slider or a choice, and the slider is looked at first. A row without a
// slider must therefore have a choice.
widget_rect* preset_rect(const graphics_preset_row& row) { return row.slider ? &row.slider->rect : &row.choice->rect; }

void availability_box(bool available, float row_width) {
  const ui_colour_pair& p = ui_palette[available ? UI_GOOD : UI_BAD];
  glPushMatrix();
  // Measured from the start of the row just drawn. The matrix is restored afterwards, so the next
  // row is not shifted.
  glTranslatef(row_width + 3 * UI_BORDER, 0, 0);
  ui_text_box(available ? "Available" : "Not Available", p.text, p.box, TAG_WIDTH, 0.5f);
  glPopMatrix();
}

void advanced_draw() {
  menu_draw_background();
  ui_page page = menu_begin_screen("Advanced Graphics Setup", 0.67f);
  ui_button(&back_to_graphics, menu_row == 0, page, UI_LABEL_WIDTH, 0);
  ui_advance(&page, 0, -1.5f);
  for (int32_t i = 0; i < GRAPHICS_PRESET_SETTINGS; ++i) {
    const graphics_preset_row& row = graphics_presets[i];
    const bool highlighted = menu_row == 1 + i;
    menu_next_row(&page);
    // The two rows are recognised by the address of their setting, not by position, so they keep
    // their narrow form if the preset table is reordered.
    const bool narrow = row.choice == &render_texture_setting || row.choice == &use_shader_setting;
    const float width = narrow ? NARROW_ROW : MENU_LIST_WIDTH;
    const float share = narrow ? NARROW_SHARE : 0.5f;
    if (row.slider) {
      ui_slider(row.slider, highlighted, page, width, 0, share);
    } else {
      ui_choice(row.choice, highlighted, page, width, 0, share);
    }
    // Judges the method selected now, so the box changes as the user steps through the methods.
    // The shader row below depends on GLSL alone.
    if (row.choice == &render_texture_setting) availability_box(menu_render_method_available(row.choice->index, glsl_capable, fbo_capable), width);
    if (row.choice == &use_shader_setting) availability_box(glsl_capable != 0, width);
  }
  ui_end();
}

void advanced_key(int32_t code, int32_t) {
  menu_move_row(code, ADVANCED_ROWS - 1);
  if (menu_row == 0) {
    if (ui_button_pressed(&back_to_graphics, code)) menu_show(MENU_GRAPHICS_SOUND);
    return;
  }
  // The clamp and the return above leave 1..GRAPHICS_PRESET_SETTINGS, so the index stays inside
  // the table.
  const graphics_preset_row& row = graphics_presets[menu_row - 1];
  if (row.slider) {
    const double before = row.slider->value;
    ui_slider_key(row.slider, code);
    // Roost density takes effect at once (the others when the render values are next derived at start); a key
    // that leaves the value as it was (the arrow that moved onto the row) changes nothing live.
    if (row.slider == &roost_density_setting && row.slider->value != before)
      roost_frequency = static_cast<int32_t>(std::trunc(row.slider->value));
  } else {
    // Kept so that reflections_enabled is written just when the key really changed the index.
    const int32_t before = row.choice->index;
    ui_choice_key(row.choice, code);
    if (row.choice == &reflections_setting && row.choice->index != before) reflections_enabled = row.choice->index;
  }
}

}  // namespace

const char* menu_graphics_preset_heading() {
  static const char* const texts[GRAPHICS_PRESET_COUNT] = {
      "Current Settings: Compatibility", "Current Settings: High FPS", "Current Settings: Normal",
      "Current Settings: High Detail"};
  // Matched anew whenever the heading is drawn, so editing a single preset setting can turn it to
  // Custom in the next frame. A negative column means that no preset fits.
  const int32_t column = graphics_preset_matching();
  return column >= 0 ? texts[column] : "Current Settings: Custom";
}

// Shader methods need GLSL and direct methods need framebuffer objects. Method 4 therefore needs
// both, 3 just GLSL, 2 just framebuffer objects, and 0 or 1 neither.
bool menu_render_method_available(int32_t method, int32_t glsl, int32_t fbo) {
  const bool shaders = method == METHOD_SHADERS_COPY || method == METHOD_SHADERS_DIRECT;
  const bool direct = method == METHOD_HARDWARE_DIRECT || method == METHOD_SHADERS_DIRECT;
  return (!shaders || glsl) && (!direct || fbo);
}

void menu_graphics_install() {
  // Two buttons plus four presets fill these six slots exactly. Another preset would overrun the
  // array and shift the rows numbered from 6 on.
  widget_rect* head[6] = {&back_to_main.rect, &to_advanced.rect};
  for (int32_t i = 0; i < GRAPHICS_PRESET_COUNT; ++i) head[2 + i] = &preset_buttons[i].rect;
  for (int32_t i = 0; i < 6; ++i) graphics_rects[i] = head[i];
  graphics_rects[6] = &video_mode_setting.rect;
  graphics_rects[7] = &switch_mode.rect;
  graphics_rects[8] = &hide_rider_setting.rect;
  graphics_rects[9] = &rigid_camera_setting.rect;
  for (int32_t i = 0; i < 6; ++i) graphics_rects[10 + i] = &view_sliders[i]->rect;
  graphics_rects[GRAPHICS_ROWS] = nullptr;
  menu_screens[MENU_GRAPHICS_SOUND] = {graphics_draw, graphics_key, graphics_rects};

  advanced_rects[0] = &back_to_graphics.rect;
  // Follows the preset table in order, so slot 1 + i belongs to the setting that advanced_key
  // reaches with menu_row - 1.
  for (int32_t i = 0; i < GRAPHICS_PRESET_SETTINGS; ++i) advanced_rects[1 + i] = preset_rect(graphics_presets[i]);
  advanced_rects[ADVANCED_ROWS] = nullptr;
  menu_screens[MENU_ADVANCED_GRAPHICS] = {advanced_draw, advanced_key, advanced_rects};
}
