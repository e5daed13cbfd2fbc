// The record layouts of the user settings, each also the menu widget that draws and edits it, and of the control map.
#pragma once
#include <cstdint>

struct quav_axis;

// A widget's hit rectangle in window pixels, y growing downwards; written by the widget's draw call every frame it
// is drawn. A point is inside when x0 < x < x1 and y0 < y < y1 (strict), so the zeros before the first draw and
// the hidden state (all four -1) are never hit.
struct widget_rect {
  int32_t x0;  // left
  int32_t y0;  // top
  int32_t x1;  // right
  int32_t y1;  // bottom
};

struct slider_setting {
  const char* label;
  double value;      // minimum <= value <= maximum, kept by every editor
  double step;       // > 0
  double minimum;
  double maximum;    // > minimum
  widget_rect rect;
  int32_t bar_left;  // window x of the bar's two ends, written when drawn, read by mouse editing
  int32_t bar_right;
};

struct choice_setting {
  const char* label;
  const char* const* items;  // count item texts; null while a run-time list is not filled
  int32_t count;             // >= 0
  int32_t index;             // 0..count-1, 0 while count is 0; the selected item is items[index]
  widget_rect rect;
};

struct text_setting {
  const char* label;
  int32_t max_length;  // characters without the terminator
  char* buffer;        // max_length + 1 bytes, zero-terminated; every byte after the terminator is zero
  int32_t cursor;      // byte index 0..text length
  int32_t insert;      // 1 inserts typed characters, any other value overwrites
  widget_rect rect;
};

// A key or an axis range; key_name and axis_name are never both set, both null means unbound.
struct control_binding {
  const char* label;
  const char* key_name;   // text that lives for the run (interned, or a default's constant), or null
  int32_t key_code;       // event code resolved from key_name when the controls are bound; 0 before
  const char* axis_name;  // the same, or null
  quav_axis* axis;        // opened from axis_name when bound; null otherwise (reads as 0)
  float axis_min;         // raw / 32768 at this value gives input 0 (default 0)
  float axis_max;         // and at this one input 1 (default 1); min > max inverts the axis
  widget_rect rect;
};

// A menu row that only acts when pressed.
struct button_widget {
  const char* label;
  widget_rect rect;
};
// Drawn by ui_label in colours of the caller's choice; the same layout as a button.
using label_widget = button_widget;

// The rectangles of one menu screen's widgets in row order, ended by a null; a row's number is its position here.
using widget_list = widget_rect* const*;

// The nine analog rider inputs, in this order.
enum control_channel : int32_t {
  CHANNEL_STEER,
  CHANNEL_THROTTLE,
  CHANNEL_FRONT_BRAKE,
  CHANNEL_REAR_BRAKE,
  CHANNEL_SHIFT,
  CHANNEL_CLUTCH,
  CHANNEL_SIT_DAB,
  CHANNEL_BACK_UP,
  CHANNEL_LEAN,
  CONTROL_CHANNEL_COUNT
};

// One row of the control map: the binding's input, 0..1, added to the channel times scale.
struct control_map_row {
  control_binding* binding;  // null ends the table
  int32_t channel;           // control_channel
  float scale;               // +1 or -1
  float value;               // the row's current input, 0..1
};
