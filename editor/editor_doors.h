// Points the doors of the editor (the track loader's editor hooks, the frame loop's editor view) at the editor.
#pragma once

// Once at start, before the first track loads; the tools point their own steps (editor/editor_tools.h) here too.
void editor_doors_install();
