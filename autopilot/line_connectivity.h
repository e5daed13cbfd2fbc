// Which line slots flow into the next section's, what each slot costs under a scoring mode, and the cheapest
// chains of connected slots over a run of sections.
#pragma once
#include <cstdint>

#include "autopilot/autopilot_services.h"

constexpr int32_t CHAIN_NONE = 100000000;  // a chain entry no chain reaches
constexpr uint8_t STEP_NONE = 45;          // a step-table entry with no slot

using chain_table = int32_t[LINE_SLOTS][LINE_SLOTS];
using step_table = uint8_t[LINE_SLOTS][LINE_SLOTS];

// The price of a slot by its test record: modes 0..2 by test times with rising weight on failures, any other mode
// by how little it was tried.
int32_t route_slot_cost(const line_slot* slot, int32_t mode);
// Slot from (of one section) flows into slot to (of the next): the end of from's curve meets to's start.
bool lines_connect(const line_slot* from, const line_slot* to);
// The cheapest chains over race sections first .. first + count - 1: chain[j][k] is the least cost of a chain that
// starts with slot j and leads into slot k of the section after the run (CHAIN_NONE unreachable). steps, when
// given, holds count - 1 tables: the slot of each later section on the best chain from j into k (STEP_NONE none).
// Which slots connect is kept from call to call and worked out again only for slots whose points changed; one
// thread at a time calls it (the game thread: line picks and route plans).
void line_connectivity(step_table* steps, chain_table& chain, int32_t first, int32_t count, int32_t mode);
