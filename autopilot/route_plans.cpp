// Route plans built from the cheapest chains of connected, tested line slots.
#include "autopilot/route_plans.h"

#include <cstdlib>

#include "autopilot/line_connectivity.h"
#include "autopilot/line_store.h"
#include "base/xmalloc.h"
#include "platform/quav_log.h"
#include "race/race_services.h"

namespace {

// The serial of slot h of line section s when it is tested enough to stand in a plan, else 0.
int32_t plan_serial(int32_t s, int32_t h) {
  const line_slot* slots = line_section_slots(s);
  if (!slots || h < 0 || h >= LINE_SLOTS || slots[h].tests < ROUTE_PLAN_TESTS) return 0;
  return slots[h].serial;
}

// Plan entries first + m for m = count - 1 down to 1 along the best chain from slot row into slot k, then entry
// first for row itself. A walk that meets a section with no slot on the chain leaves that entry and every earlier
// one of the walk at 0 (so does a chain that nothing reaches).
void walk_back(int32_t* plan, const step_table* steps, int32_t first, int32_t count, int32_t row, int32_t k,
               bool reached) {
  for (int32_t m = count - 1; m >= 1 && reached; --m) {
    const int32_t h = steps[m - 1][row][k];
    if (h >= LINE_SLOTS) {
      reached = false;
      break;
    }
    plan[first + m] = plan_serial(line_section(first + m), h);
    k = h;
  }
  plan[first] = reached ? plan_serial(line_section(first), row) : 0;
}

}  // namespace

void build_route_plan(int32_t* plan, int32_t mode) {
  const int32_t a = first_lap_sections, b = normal_lap_sections;
  const int32_t sections = line_store_sections();
  if (!plan || sections <= 0) return;
  for (int32_t s = 0; s < sections; ++s) plan[s] = 0;
  const int32_t tables = a > b ? a : b;
  step_table* steps = static_cast<step_table*>(xmalloc(size_t(tables > 0 ? tables : 1) * sizeof(step_table)));
  static chain_table chain;

  // The normal lap: a run from its first section round to itself closes the lap through slot f.
  int32_t f = 0, normal_time = CHAIN_NONE;
  if (b > 0) {
    line_connectivity(steps, chain, a, b, mode);
    for (int32_t j = 0; j < LINE_SLOTS; ++j)
      if (chain[j][j] < normal_time) normal_time = chain[j][j], f = j;
    walk_back(plan, steps, a, b, f, f, normal_time < CHAIN_NONE);
  }
  // The first lap: the cheapest run from the start that leads into the normal lap's slot f (a lone first lap
  // leads into nothing and gets no plan).
  int32_t first_time = CHAIN_NONE;
  if (a > 0 && b > 0) {
    line_connectivity(steps, chain, 0, a, mode);
    int32_t w = 0;
    for (int32_t j = 0; j < LINE_SLOTS; ++j)
      if (chain[j][f] < first_time) first_time = chain[j][f], w = j;
    walk_back(plan, steps, 0, a, w, f, first_time < CHAIN_NONE);
  }
  if (verbose_level >= 1) {
    quav_log("First lap: %f\n", double(first_time) / TICKS_PER_SECOND);
    quav_log("Normal lap: %f\n", double(normal_time) / TICKS_PER_SECOND);
  }
  std::free(steps);
}

void build_route_plans_of() {
  const int32_t sections = line_store_sections();
  if (sections <= 0 || !route_plans) return;
  for (int32_t m = 0; m < ROUTE_PLANS; ++m) build_route_plan(route_plans + m * sections, m);
}
