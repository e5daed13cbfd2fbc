// Storage of the race globals that lower floors read; the race step itself sets them.
#include "race/race_services.h"

int32_t sim_tick = 0;
int32_t race_start_tick = 0;
