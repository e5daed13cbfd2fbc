// The immediate-mode widget toolkit: page layout, framed text boxes, the draw call of each widget kind (which also
// stores its hit rectangle), values set from text, and the key and mouse handling of each kind.
#pragma once
#include <cstdint>

#include "shell/settings_records.h"
#include "shell/ui_services.h"

struct quav_window;

constexpr float UI_BORDER = 0.125f;       // page units of the border around every framed box
constexpr float UI_LABEL_WIDTH = 15.0f;   // the width menus give headings and rows
constexpr int32_t UI_DRAG_CODE = 16;      // passed to a menu when the mouse moves with the left button held

// The fixed colour pairs: a box colour and a text colour, RGBA.
struct ui_colour_pair {
  float box[4];
  float text[4];
};
enum ui_pair_index : int32_t {
  UI_DIM,                // styled buttons with style bit 0 set
  UI_DARK,               // styled buttons with style bit 0 clear
  UI_NORMAL,             // buttons, choice items, slider bars, text fields
  UI_HIGHLIGHT,          // every widget when highlighted
  UI_START,              // green action rows
  UI_START_HIGHLIGHTED,
  UI_HEADING,            // headings, and the label part of choices, sliders and text fields
  UI_GOOD,               // a feature shown as available
  UI_BAD,                // a feature shown as not available
  UI_PAIR_COUNT
};
extern const ui_colour_pair ui_palette[UI_PAIR_COUNT];

// The event codes the handlers compare with; 0 until menu_keys_bind resolves them (0 never matches).
struct menu_keys_record {
  int32_t up, down, left, right;
  int32_t enter, keypad_enter, esc, pause;
  int32_t cursor_left, cursor_right;  // mouse buttons
  int32_t page_up, page_down;
};
extern menu_keys_record menu_keys;
void menu_keys_bind(quav_window* window);

// Points the drawing doors of shell/ui_services.h at the toolkit; once at start.
void ui_install();

// The layout cursor (x, y: the current origin in page units from the window's top-left, y negative downwards) and
// the pixel scale (sx, sy: window pixels per page unit; sy < 0, so y * sy counts pixels down).
struct ui_page {
  float x, y;
  float sx, sy;
};

// Pushes the model-view matrix and fits a page `lines` units high and 4/3 as wide into the window, centred, with
// its top-left corner at (x, y) of the page; returns the cursor and scale there. End with ui_end.
ui_page ui_begin_page(float lines, float x, float y);
// Moves the matrix and the cursor together.
void ui_advance(ui_page* page, float dx, float dy);
// The rectangle of a widget width units wide on the line at the cursor.
widget_rect ui_rect_at(const ui_page& page, float width);

// A box at least min_width wide (wider for longer text) with its border, and the text inside, placed by align
// (0 left, 0.5 centred, 1 right).
void ui_text_box(const char* text, const float text_colour[4], const float box_colour[4], float min_width, float align);

// The widgets. Each stores its rectangle, then draws; highlighted draws the highlight pair.
void ui_label(label_widget* label, int highlighted, const ui_page& page, float width, float align,
              const float text_colour[4], const float box_colour[4]);
void ui_button(button_widget* button, int highlighted, const ui_page& page, float width, float align);
void ui_button_styled(button_widget* button, int highlighted, const ui_page& page, float width, float align,
                      int32_t style);
// split: the share of the width given to the label.
void ui_choice(choice_setting* choice, int highlighted, const ui_page& page, float width, float align, float split);
void ui_slider(slider_setting* slider, int highlighted, const ui_page& page, float width, float align, float split);
void ui_text_field(text_setting* field, int highlighted, const ui_page& page, float width, float align, float split);
// An opaque cell over the character at position (one space wide at the end); nothing beyond the text.
void ui_text_cursor(const text_setting* field, float red, float green, float blue, int32_t position);
void ui_hide_widget(widget_rect* rect);

// The width in page units that a slider keeps for its value: "%.2f" of the larger of its maximum and 1000.
float ui_slider_value_width(const slider_setting* slider);
// value printed "%.2f" (the C locale's point whatever the process locale); text has room for 32 bytes.
void ui_format_value(double value, char text[32]);

// Values from text. Each returns 1 when it took the text, 0 when it changed nothing.
int ui_choice_set_by_name(choice_setting* choice, const char* text);   // the first item equal to text
int ui_slider_set_from_string(slider_setting* slider, const char* text);  // a finite "%f" number, clamped
int ui_text_field_set(text_setting* field, const char* text);  // at most max_length bytes, zero-padded; always 1

// Mouse and keys.
int ui_mouse_inside(const widget_rect* rect);  // mouse_position strictly inside
int ui_hit_test(widget_list list);             // the first row holding the mouse, -1 for none or no list
int ui_button_pressed(const button_widget* button, int32_t code);
void ui_choice_key(choice_setting* choice, int32_t code);
void ui_slider_key(slider_setting* slider, int32_t code);
void ui_text_field_key(text_setting* field, int32_t code);
