// The editor's per-tick update: the hovered widget, panning while the right button drags, a held widget's drag,
// and the current tool's work while the left button holds a press on the map, paced per tool.
#include "editor/editor_keys.h"
#include "editor/editor_state.h"
#include "editor/editor_tools.h"
#include "shell/ui.h"

void editor_tick() {
  editor_state_record& e = editor_state;
  if (!e.terrain) return;
  editor_hover_test();
  if (e.right_held) {
    const float k = editor_map_per_pixel();
    e.view_centre[0] += (e.pan_anchor[0] - float(mouse_position[0])) * k;
    e.view_centre[1] += (e.pan_anchor[1] - float(mouse_position[1])) * k;
    e.pan_anchor[0] = float(mouse_position[0]);
    e.pan_anchor[1] = float(mouse_position[1]);
  }
  if (e.held == 0) return;
  if (e.held >= HELD_WIDGET_FLAG) {
    if (e.held - HELD_WIDGET_FLAG == e.hovered_widget) editor_panel_action(UI_DRAG_CODE);
    return;
  }
  if (e.tool < 0 || e.tool >= EDITOR_TOOL_COUNT) return;
  const int32_t pace = editor_tool_pace[e.tool];
  if (pace > 0 && e.stroke_ticks++ % pace != 0) return;
  if (editor_tool_tick[e.tool]) editor_tool_tick[e.tool]();
}
