// Storage of the editor's steps that lower floors call, with the defaults that do nothing.
#include "editor/editor_services.h"

int32_t editor_enabled = 0;

namespace {

void editor_init_none(quav_window*, terrain_record*) {}
void editor_shutdown_none() {}

}  // namespace

void (*editor_init)(quav_window* window, terrain_record* terrain) = editor_init_none;
void (*editor_shutdown)() = editor_shutdown_none;
