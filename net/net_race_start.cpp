// The multiplayer client's race start: the race's own.
#include "net/net_race_start.h"

#include "race/race_start.h"

void (*net_race_start)(const int32_t*, int32_t, int32_t, int32_t, int32_t, int32_t) = race_start;
