// The program's entry point: the editor's doors are pointed at it, then the game runs.
#include "editor/editor_doors.h"
#include "shell/game_run.h"

int main(int argc, char** argv) {
  editor_doors_install();
  return game_main(argc, argv);
}
