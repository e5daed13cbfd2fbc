// Points the track loader's editor hooks and the frame loop's editor view at the editor.
#include "editor/editor_doors.h"

#include "editor/editor_draw.h"
#include "editor/editor_files.h"
#include "editor/editor_keys.h"
#include "editor/editor_services.h"
#include "editor/editor_tool_work.h"
#include "shell/shell_doors.h"

void editor_doors_install() {
  editor_init = editor_start;
  editor_shutdown = editor_stop;
  editor_draw = editor_view_draw;
  editor_key = editor_key_event;
  editor_update = editor_tick;
  editor_tool_work_install();
}
