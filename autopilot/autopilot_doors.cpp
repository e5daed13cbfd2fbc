// The robot riders' doors pointed at their rooms.
#include "autopilot/autopilot_doors.h"

#include "autopilot/autopilot_drive.h"
#include "autopilot/autopilot_services.h"
#include "autopilot/autopilot_step.h"
#include "autopilot/line_learning.h"
#include "autopilot/line_store.h"
#include "autopilot/route_plans.h"

namespace {
// Serves as the line_store_read door; the reset comes second so that it acts on the store as the
// read left it.
void read_and_reset(int32_t kind) {
  line_store_read_file(kind);
  line_store_reset_picks();
}
}  // namespace

// Only assigns pointers, so a repeated call is harmless but undoes any door replaced since.
void autopilot_doors_install() {
  line_store_save_and_empty = line_store_save_and_empty_store;
  line_store_read = read_and_reset;
  line_store_prune_first_lap = line_store_prune_first_lap_sections;
  autopilot_step = autopilot_step_of;
  // autopilot_step_own_of compares this pointer with autopilot_step_of and answers false for any
  // other step, so a substituted step is never reported as fit to run beside others.
  autopilot_step_own = autopilot_step_own_of;
  autopilot_target_point = autopilot_target_point_of;
  build_route_plans = build_route_plans_of;
  line_learning_tick = line_learning_tick_of;
  line_learning_at_switch = line_learning_at_switch_of;
  robot_finished = robot_finished_of;
}
