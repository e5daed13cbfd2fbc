// The Customize Controls screen: the twenty bindings as rows, and the start of a capture that the next key, button
// or moved axis ends (the frame loop ends it through shell/binding_capture.h).
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

#include "base/array.h"
#include "base/xmalloc.h"
#include "platform/quav_axis.h"
#include "platform/quav_input_device.h"
#include "platform/quav_log.h"
#include "shell/binding_capture.h"
#include "shell/menu.h"
#include "shell/settings.h"
#include "shell/shell_doors.h"
#include "shell/shell_services.h"

namespace {

// Lists the control bindings as selectable rows and turns enter or a click on one into a running
// capture. Row 0 is the back button, and higher rows go through row_bindings to control_bindings,
// a mapping that drawing, keys and hit-test rectangles all share. Drawing leaves a row's rectangle
// in its binding, where the click test and the mouse hit test read it later. Starting a capture
// puts the binding in binding_capture and opens the axes into two parallel arrays, after which
// that binding's value text becomes a prompt.
constexpr int32_t CONTROL_ROWS = 1 + CONTROL_BINDING_COUNT;
constexpr int32_t AXIS_CENTRE_LIMIT = 0x4000;  // a raw reading past this at the start is an axis not at rest
constexpr float BINDING_LABEL_SHARE = 0.25f;

// The bindings in the order of the screen's rows 1..20.
constexpr int32_t row_bindings[CONTROL_BINDING_COUNT] = {
    BINDING_THROTTLE, BINDING_FRONT_BRAKE,  BINDING_REAR_BRAKE,    BINDING_LEFT,      BINDING_RIGHT,
    BINDING_CLUTCH,   BINDING_UPSHIFT,      BINDING_DOWNSHIFT,     BINDING_SIT_DAB,   BINDING_BACK_UP,
    BINDING_LEAN_FORWARD, BINDING_LEAN_BACKWARD, BINDING_PAUSE,    BINDING_STEP,      BINDING_REWIND,
    BINDING_SKIP,     BINDING_PREVIOUS_BIKE, BINDING_NEXT_BIKE,    BINDING_CHAT,      BINDING_SCREENSHOT};

button_widget back_to_main = {"Back to Main Menu", {}};
widget_rect* control_rects[CONTROL_ROWS + 1];

// Row 1 gives control_bindings[BINDING_THROTTLE]. Row 0 and rows past the last binding give null,
// so callers that dereference the result keep to 1..CONTROL_BINDING_COUNT.
control_binding* row_binding(int32_t row) {
  return row >= 1 && row <= CONTROL_BINDING_COUNT ? &control_bindings[row_bindings[row - 1]] : nullptr;
}

void controls_draw() {
  menu_draw_background();
  ui_page page = menu_begin_screen("Customize Controls", 0.67f);
  ui_button(&back_to_main, menu_row == 0, page, UI_LABEL_WIDTH, 0);
  ui_advance(&page, 0, -0.5f);
  for (int32_t row = 1; row < CONTROL_ROWS; ++row) {
    menu_next_row(&page);
    menu_draw_binding_row(row_binding(row), menu_row == row, &page, MENU_LIST_WIDTH, 0, BINDING_LABEL_SHARE);
  }
  ui_end();
}

void controls_key(int32_t code, int32_t) {
  menu_move_row(code, CONTROL_ROWS - 1);
  if (menu_row == 0) {
    if (ui_button_pressed(&back_to_main, code)) menu_show(MENU_MAIN);
    return;
  }
  // Not null here: row 0 has returned and menu_move_row clamped the row to the last binding.
  control_binding* b = row_binding(menu_row);
  const bool enter = (menu_keys.enter && code == menu_keys.enter) ||
                     (menu_keys.keypad_enter && code == menu_keys.keypad_enter);
  // The highlighted row alone is not enough for a click: the pointer must be inside the rectangle
  // stored at the last draw.
  const bool click = menu_keys.cursor_left && code == menu_keys.cursor_left && ui_mouse_inside(&b->rect);
  if (enter || click) menu_watch_axes(b);  // space and every other key start nothing
}

}  // namespace

// The tests run in order of precedence: a running capture hides the old value, and a key name
// hides an axis name.
void menu_binding_value_text(const control_binding* binding, char* text, size_t room) {
  if (binding == binding_capture) {
    std::snprintf(text, room, "<<PRESS A KEY>>");
  } else if (binding->key_name) {
    std::snprintf(text, room, "%.1023s", binding->key_name);
  } else if (binding->axis_name) {
    // Capping the name keeps the direction visible: 1000 characters, a space and "(Positive)" make
    // 1011, which fits the 1100 bytes the row drawing passes.
    std::snprintf(text, room, "%.1000s %s", binding->axis_name, binding->axis_max < 0 ? "(Negative)" : "(Positive)");
  } else {
    std::snprintf(text, room, "None");
  }
}

void menu_draw_binding_row(control_binding* binding, int highlighted, ui_page* page, float width, float align,
                           float label_share) {
  binding->rect = ui_rect_at(*page, width);
  char value[1100];
  menu_binding_value_text(binding, value, sizeof value);
  const ui_colour_pair& heading = ui_palette[UI_HEADING];
  const ui_colour_pair& look = ui_palette[highlighted ? UI_HIGHLIGHT : UI_NORMAL];
  // With width 40 and share 0.25 the split is 10: the label ends one border before 10, the value
  // starts one border after it and ends at 40.
  const float split = width * label_share;
  ui_text_box(binding->label, heading.text, heading.box, split - UI_BORDER, align);
  glPushMatrix();
  glTranslatef(split + UI_BORDER, 0, 0);
  ui_text_box(value, look.text, look.box, width * (1 - label_share) - UI_BORDER, align);
  glPopMatrix();
}

void menu_watch_axes(control_binding* binding) {
  if (binding_capture) binding_capture_end();  // a capture already running gives way
  binding_capture = binding;
  // Emptied before the early return below, so a capture without axes does not inherit the list of
  // the previous one.
  array_free(&capture_axes);
  array_free(&capture_axis_names);
  const char* const* names = quav_axis_names(main_window);
  if (verbose_level >= 1) quav_log("Watching pots\n");
  if (!names || !names[0]) return;  // no axes: a key ends the capture
  capture_axes = array_create(sizeof(quav_axis*));
  capture_axis_names = array_create(sizeof(const char*));
  for (int32_t i = 0; names[i]; ++i) {
    quav_axis* axis = quav_axis_open(main_window, names[i]);
    // The absolute value applies the limit in both directions: -20000 is refused like 20000, while
    // 16384 exactly still passes.
    if (axis && std::abs(quav_axis_read(axis)) > AXIS_CENTRE_LIMIT) {
      if (verbose_level >= 1) quav_log("\t%s Ignored (not centered)\n", names[i]);
      quav_axis_close(axis);
      axis = nullptr;
    } else if (verbose_level >= 1) {
      quav_log("\t%s %s\n", names[i], axis ? "Ok" : "Failed");
    }
    // A refused or failed axis is appended as null, so one index means the same axis in both
    // arrays. Readers of capture_axes must expect null slots.
    if (!array_append(&capture_axes, &axis) || !array_append(&capture_axis_names, &names[i])) out_of_memory_stop();
  }
}

void menu_controls_install() {
  // Stores addresses, not copies, so later draws update what the hit test sees. The index here
  // must equal the row number used by controls_key.
  control_rects[0] = &back_to_main.rect;
  for (int32_t row = 1; row < CONTROL_ROWS; ++row) control_rects[row] = &row_binding(row)->rect;
  control_rects[CONTROL_ROWS] = nullptr;
  menu_screens[MENU_CONTROLS] = {controls_draw, controls_key, control_rects};
}
