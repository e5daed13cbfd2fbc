// The tools' work inside the editor: each tool's per-tick step while the left button holds a map press, and the
// gradient, statue and decal steps that the keys, the panel and the drawing call.
#pragma once

// Points editor_tool_tick and the tool steps of editor/editor_tools.h at the tools.
void editor_tool_work_install();
