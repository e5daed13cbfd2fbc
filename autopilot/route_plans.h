// Route plans: for every section the serial of the slot on the cheapest closed lap of tested lines, and on the
// cheapest first lap leading into it, under scoring modes 0, 1 and 2.
#pragma once
#include <cstdint>

constexpr int32_t ROUTE_PLAN_TESTS = 5;  // a slot enters a plan only with this many tests

// Builds one plan (one entry per line section: a serial, 0 for none) under a scoring mode.
void build_route_plan(int32_t* plan, int32_t mode);
// Plans 0, 1 and 2 into route_plans with modes 0, 1 and 2, when the track has a section.
void build_route_plans_of();
