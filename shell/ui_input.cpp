// The toolkit's key and mouse handling: the menu keys, hit tests, and the key handler of each widget kind.
#include <cmath>
#include <cstring>

#include "platform/quav_control.h"
#include "shell/ui.h"

// Turns event codes into changes of the widgets' values. menu_keys_bind fills this record by key
// name, and the handlers compare incoming codes with it. Mouse events carry no position: the
// handlers read mouse_position and test it against the rectangles and bar edges stored by the last
// draw, so a widget must be drawn before it can be clicked.
menu_keys_record menu_keys = {};

void menu_keys_bind(quav_window* window) {
  struct named {
    int32_t* code;
    const char* name;
  };
  const named keys[] = {{&menu_keys.up, "up"},
                        {&menu_keys.down, "down"},
                        {&menu_keys.left, "left"},
                        {&menu_keys.right, "right"},
                        {&menu_keys.enter, "enter"},
                        {&menu_keys.keypad_enter, "keypad enter"},
                        {&menu_keys.esc, "esc"},
                        {&menu_keys.pause, "pause"},
                        {&menu_keys.cursor_left, "cursor-left"},
                        {&menu_keys.cursor_right, "cursor-right"},
                        {&menu_keys.page_up, "page up"},
                        {&menu_keys.page_down, "page down"}};
  // Clearing a code before its lookup keeps a repeated bind from leaving an old code behind when
  // the lookup stores nothing.
  for (const named& k : keys) {
    *k.code = 0;
    quav_control_lookup(window, k.code, k.name);
  }
}

namespace {

// Without the zero test an event code of 0 would match every unbound key.
bool is(int32_t code, int32_t key) { return key != 0 && code == key; }

bool is_press(int32_t code) { return is(code, menu_keys.enter) || is(code, menu_keys.keypad_enter) || code == 32; }

bool is_click(int32_t code, const widget_rect* rect) { return is(code, menu_keys.cursor_left) && ui_mouse_inside(rect); }

// The printable characters of the C locale: space to "~" (never Tab).
bool is_printable(int32_t code) { return code >= 32 && code <= 126; }

}  // namespace

int ui_mouse_inside(const widget_rect* r) {
  const int32_t x = mouse_position[0], y = mouse_position[1];
  // Rows that share an edge pixel do not both claim it, since a position on the edge is outside
  // both.
  return r->x0 < x && x < r->x1 && r->y0 < y && y < r->y1;
}

int ui_hit_test(widget_list list) {
  if (!list) return -1;
  for (int32_t i = 0; list[i]; ++i)
    if (ui_mouse_inside(list[i])) return i;
  return -1;
}

int ui_button_pressed(const button_widget* button, int32_t code) {
  return is_press(code) || is_click(code, &button->rect);
}

void ui_choice_key(choice_setting* choice, int32_t code) {
  if (choice->count <= 0) return;  // nothing to choose: the index stays 0
  int32_t index = choice->index;
  if (is_press(code) || is(code, menu_keys.right) || is_click(code, &choice->rect))
    ++index;
  else if (is(code, menu_keys.left))
    --index;
  else
    return;
  // The index wraps at both ends: with 3 items, 2 steps on to 0 and 0 steps back to 2.
  if (index < 0) index = choice->count - 1;
  if (index >= choice->count) index = 0;
  choice->index = index;
}

void ui_slider_key(slider_setting* s, int32_t code) {
  double v;
  if (is(code, menu_keys.left)) {
    v = s->value - s->step;
  } else if (is(code, menu_keys.right)) {
    v = s->value + s->step;
  } else {
    const int32_t x = mouse_position[0];
    if (!(is(code, menu_keys.cursor_left) || code == UI_DRAG_CODE) || !ui_mouse_inside(&s->rect)) return;
    if (s->bar_right <= s->bar_left) return;  // never drawn, or a bar of no width
    // Up to 15 pixels left of the bar still count and end at the minimum; further left, over label
    // and value, a click does nothing.
    if (x < s->bar_left - 15 || x > s->bar_right + 15) return;
    const double along = double(x - s->bar_left) / double(s->bar_right - s->bar_left);
    // Rounds to the nearest step from the minimum. For 0 to 10 in steps of 0.5 on a bar from 100
    // to 300, x = 157 gives 5.7 steps, rounded to 6, so 3.0.
    v = s->minimum + std::floor(along * (s->maximum - s->minimum) / s->step + 0.5) * s->step;
  }
  // Rounding to single precision comes before the limits, so it cannot push the stored value past
  // them.
  double stored = static_cast<float>(v);
  if (!(stored >= s->minimum)) stored = s->minimum;  // also what is not a number
  if (stored > s->maximum) stored = s->maximum;
  s->value = stored;
}

void ui_text_field_key(text_setting* f, int32_t code) {
  char* b = f->buffer;
  const int32_t max = f->max_length;
  const int32_t length = static_cast<int32_t>(strnlen(b, static_cast<size_t>(max) + 1));
  if (f->cursor > length) f->cursor = length;
  if (f->cursor < 0) f->cursor = 0;
  const int32_t c = f->cursor;
  // Removes the character at i; the bytes after it move left and the last place becomes zero.
  auto remove_at = [&](int32_t i) {
    std::memmove(b + i, b + i + 1, static_cast<size_t>(max - i));
    b[max] = 0;
  };
  if (is(code, menu_keys.left)) {
    if (c > 0) f->cursor = c - 1;
  } else if (is(code, menu_keys.right)) {
    if (c < length) f->cursor = c + 1;
  } else if (code == 8) {
    if (c > 0) {
      f->cursor = c - 1;
      remove_at(c - 1);
    }
  } else if (code == 127) {
    if (c < length) remove_at(c);
  } else if (is_printable(code)) {
    // A character at max would overwrite the closing zero.
    if (c >= max) return;
    // Inserting "a" at 1 into a full "hello" of 5 gives "haell". Otherwise the character is
    // replaced, and at the end of the text the next byte must already be zero, which the padding
    // ensures.
    if (f->insert == 1) {
      std::memmove(b + c + 1, b + c, static_cast<size_t>(max - c));  // the character at max drops
      b[max] = 0;
    }
    b[c] = static_cast<char>(code);
    f->cursor = c + 1;
  }
}
