// The program's entry point.
#include "shell/game_run.h"

int main(int argc, char** argv) { return game_main(argc, argv); }
