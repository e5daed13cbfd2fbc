// The toolkit's drawing: the palette, framed text boxes, and the draw call of each widget kind.
#include <GL/gl.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "graphics/font.h"
#include "shell/ui.h"

// Draws each widget kind at the origin of the current model-view matrix and records where it
// landed in window pixels. A widget call first stores its rectangle from the page cursor, then
// draws boxes and text in page units, so matrix and cursor must move together (ui_advance) or
// clicks miss the picture. The key handlers work from these stored rectangles and slider bar
// edges. The colour rows below follow the order of ui_pair_index.
const ui_colour_pair ui_palette[UI_PAIR_COUNT] = {
    {{0.2f, 0.2f, 0.2f, 0.25f}, {0.9f, 0.9f, 0.9f, 0.8f}},  // dim
    {{0.3f, 0.3f, 0.3f, 0.25f}, {0.9f, 0.9f, 0.9f, 0.8f}},  // dark
    {{0.5f, 0.5f, 0.5f, 0.25f}, {0.9f, 0.9f, 0.9f, 0.8f}},  // normal
    {{0.9f, 0.9f, 0.9f, 0.8f}, {0.0f, 0.0f, 0.0f, 1.0f}},   // highlight
    {{0.0f, 1.0f, 0.0f, 0.3f}, {0.9f, 0.9f, 0.9f, 0.8f}},   // start
    {{0.0f, 1.0f, 0.0f, 0.8f}, {0.9f, 0.9f, 0.9f, 1.0f}},   // start highlighted
    {{0.0f, 0.0f, 0.0f, 0.25f}, {0.9f, 0.9f, 0.9f, 1.0f}},  // heading
    {{0.0f, 1.0f, 0.0f, 0.5f}, {0.9f, 0.9f, 0.9f, 1.0f}},   // good
    {{1.0f, 0.0f, 0.0f, 0.5f}, {0.0f, 0.0f, 0.0f, 1.0f}},   // bad
};

namespace {

constexpr float M = UI_BORDER;

void fill(const float c[4], float x0, float y0, float x1, float y1) { ui_fill_rect(c[0], c[1], c[2], c[3], x0, y0, x1, y1); }

// The frame of a box whose line spans x a..b: four border bands, then the whole box over them, so the border shows
// at double opacity.
void frame(const float c[4], float a, float b) {
  // The four bands do not overlap each other, so corners are no denser than sides. At alpha 0.25
  // the twice-covered border hides 1 - 0.75 * 0.75 = 0.4375 of what lies behind it.
  fill(c, a - M, 1 + M, b + M, 1);
  fill(c, a - M, 0, b + M, -M);
  fill(c, a - M, 1, a, 0);
  fill(c, b, 1, b + M, 0);
  fill(c, a - M, 1 + M, b + M, -M);
}

const ui_colour_pair& pair(int highlighted) { return ui_palette[highlighted ? UI_HIGHLIGHT : UI_NORMAL]; }

// The label part of a choice, slider or text field, then the rest of the row translated past it.
void label_part(const char* label, float t, float align) {
  // Stopping the box M short of t lets its right border end at t, just where the left border of a
  // box starting at t + M begins.
  ui_text_box(label, ui_palette[UI_HEADING].text, ui_palette[UI_HEADING].box, t - M, align);
}

}  // namespace

void ui_text_box(const char* text, const float text_colour[4], const float box_colour[4], float min_width, float align) {
  if (!text) text = "";
  const float tw = text_width(text);
  // The box grows to fit the text, so w - tw cannot be negative: width 15 and text 9 at align 0.5
  // shift the text by 3.
  const float w = std::max(min_width, tw);
  frame(box_colour, 0, w);
  glPushMatrix();
  glTranslatef((w - tw) * align, 0.0f, 0.0f);
  text_draw_color(text_colour[0], text_colour[1], text_colour[2], text_colour[3], text);
  glPopMatrix();
}

void ui_label(label_widget* label, int, const ui_page& page, float width, float align, const float text_colour[4],
              const float box_colour[4]) {
  // The rectangle covers the given width without the border, and does not grow when longer text
  // widens the box.
  label->rect = ui_rect_at(page, width);
  ui_text_box(label->label, text_colour, box_colour, width, align);
}

void ui_button(button_widget* button, int highlighted, const ui_page& page, float width, float align) {
  button->rect = ui_rect_at(page, width);
  ui_text_box(button->label, pair(highlighted).text, pair(highlighted).box, width, align);
}

void ui_button_styled(button_widget* button, int highlighted, const ui_page& page, float width, float align,
                      int32_t style) {
  button->rect = ui_rect_at(page, width);
  const ui_colour_pair& p = highlighted ? ui_palette[UI_HIGHLIGHT] : ui_palette[(style & 1) ? UI_DIM : UI_DARK];
  ui_text_box(button->label, p.text, p.box, width, align);
}

void ui_choice(choice_setting* choice, int highlighted, const ui_page& page, float width, float align, float split) {
  choice->rect = ui_rect_at(page, width);
  // Width 15 and split 0.4 give t = 6: the label box spans 0 to 5.875 and the item box 6.125 to
  // 15.
  const float t = width * split;
  label_part(choice->label, t, align);
  const bool has_item = choice->items && choice->index >= 0 && choice->index < choice->count;
  glPushMatrix();
  glTranslatef(t + M, 0.0f, 0.0f);
  ui_text_box(has_item ? choice->items[choice->index] : "", pair(highlighted).text, pair(highlighted).box,
              width * (1.0f - split) - M, align);
  glPopMatrix();
}

// The limit of 31 characters leaves one byte for the closing zero; a number that needs more gives
// an empty text.
void ui_format_value(double value, char text[32]) {
  // to_chars prints like "%.2f" in the C locale, whatever locale the process runs in.
  const std::to_chars_result r = std::to_chars(text, text + 31, value, std::chars_format::fixed, 2);
  *(r.ec == std::errc() ? r.ptr : text) = 0;
}

float ui_slider_value_width(const slider_setting* slider) {
  char text[32];
  // Maxima up to 1000 share the width of "1000.00", so the value boxes of such sliders line up in
  // rows of equal layout.
  ui_format_value(std::max(slider->maximum, 1000.0), text);
  return text_width(text);
}

void ui_slider(slider_setting* slider, int highlighted, const ui_page& page, float width, float align, float split) {
  slider->rect = ui_rect_at(page, width);
  const float vw = ui_slider_value_width(slider);
  char value_text[32];
  ui_format_value(slider->value, value_text);
  const double range = slider->maximum - slider->minimum;
  double f = range > 0 ? (slider->value - slider->minimum) / range : 0.0;
  // Written as a negated test so that a NaN also becomes 0.
  f = !(f > 0) ? 0.0 : f > 1 ? 1.0 : f;
  const float t = width * split;
  // Three boxes share the row with their borders touching: t = 9 and vw = 4 put the label at 0 to
  // 4.625, the value at 4.875 to 8.875 and the bar from 9.125.
  ui_text_box(slider->label, ui_palette[UI_HEADING].text, ui_palette[UI_HEADING].box, t - vw - 3 * M, align);
  glPushMatrix();
  glTranslatef(t - vw - M, 0.0f, 0.0f);
  ui_text_box(value_text, ui_palette[UI_HEADING].text, ui_palette[UI_HEADING].box, vw, 1.0f);
  glPopMatrix();
  const float b0 = t + M;
  // Uses the pixel conversion of the rectangle, so ui_slider_key can measure the mouse against the
  // bar directly.
  slider->bar_left = ui_rect_at({page.x + b0, page.y, page.sx, page.sy}, 0).x0;
  slider->bar_right = ui_rect_at(page, width).x1;
  const ui_colour_pair& p = pair(highlighted);
  frame(p.box, b0, width);
  fill(p.text, b0, 1, b0 + (width - b0) * static_cast<float>(f), 0);
}

void ui_text_field(text_setting* field, int highlighted, const ui_page& page, float width, float align, float split) {
  field->rect = ui_rect_at(page, width);
  const float t = width * split;
  label_part(field->label, t, align);
  const ui_colour_pair& p = pair(highlighted);
  glPushMatrix();
  glTranslatef(t + M, 0.0f, 0.0f);
  frame(p.box, 0, width * (1.0f - split) - M);
  // The cursor cell is opaque and has to go between box and text; drawn later it would hide the
  // character under it.
  if (highlighted) ui_text_cursor(field, 0.5f, 0.5f, 0.5f, field->cursor);
  text_draw_color(p.text[0], p.text[1], p.text[2], p.text[3], field->buffer);
  glPopMatrix();
}

void ui_text_cursor(const text_setting* field, float red, float green, float blue, int32_t position) {
  const int32_t length = static_cast<int32_t>(std::strlen(field->buffer));
  if (position < 0 || position > length) return;
  char before[1024];
  const int32_t n = std::min(position, int32_t(sizeof before) - 1);
  std::memcpy(before, field->buffer, static_cast<size_t>(n));
  before[n] = 0;
  const float x0 = text_width(before);
  const char cell[2] = {position < length ? field->buffer[position] : ' ', 0};
  const float x1 = x0 + text_width(cell);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glColor3f(red, green, blue);
  glBegin(GL_QUADS);
  glVertex3f(x0, 0.0f, 0.0f);
  glVertex3f(x0, 1.0f, 0.0f);
  glVertex3f(x1, 1.0f, 0.0f);
  glVertex3f(x1, 0.0f, 0.0f);
  glEnd();
}

// Equal edges cannot hold a mouse position under the strict test of ui_mouse_inside.
void ui_hide_widget(widget_rect* rect) { *rect = {-1, -1, -1, -1}; }
