// The cheapest chains of connected line slots beside a plain sweep over every pair of slots worked out afresh: on
// random stores, and again after slots change under the connections kept from the last call.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "autopilot/line_connectivity.h"
#include "autopilot/line_store.h"
#include "line_store_fixture.h"

namespace {

// Every pair measured with lines_connect, every slot i tried for every chain.
void sweep(step_table* steps, chain_table& chain, int32_t first, int32_t count, int32_t mode) {
  for (auto& row : chain)
    for (int32_t& e : row) e = CHAIN_NONE;
  for (int32_t n = first; n < first + count; ++n) {
    const line_slot* a = line_section_slots(line_section(n));
    const line_slot* b = line_section_slots(line_section(n + 1));
    if (!a || !b) return;
    if (n == first) {
      for (int32_t j = 0; j < LINE_SLOTS; ++j)
        for (int32_t k = 0; k < LINE_SLOTS; ++k)
          chain[j][k] = lines_connect(&a[j], &b[k]) ? route_slot_cost(&a[j], mode) : CHAIN_NONE;
      continue;
    }
    chain_table next;
    for (int32_t j = 0; j < LINE_SLOTS; ++j)
      for (int32_t k = 0; k < LINE_SLOTS; ++k) {
        int32_t best = CHAIN_NONE;
        uint8_t via = STEP_NONE;
        for (int32_t i = 0; i < LINE_SLOTS; ++i) {
          if (!lines_connect(&a[i], &b[k]) || chain[j][i] >= CHAIN_NONE) continue;
          const int64_t v = int64_t(chain[j][i]) + route_slot_cost(&a[i], mode);
          if (v < best) best = int32_t(v), via = uint8_t(i);
        }
        next[j][k] = best;
        if (steps) steps[n - first - 1][j][k] = via;
      }
    std::memcpy(chain, next, sizeof next);
  }
}

class LineConnectivity : public ::testing::Test {
 protected:
  std::mt19937 random{20261220};
  void TearDown() override { free_line_store(); }
  float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }
  // A gently bending line of n points 10 ft apart along +z through section s (each section 40 ft long), near one
  // of three lanes, so that some slots of a section flow into some of the next one's and others do not.
  void random_line(int32_t s, int32_t j, int32_t n) {
    std::vector<line_point> p;
    const float lane = float(std::uniform_int_distribution<int>(0, 2)(random)) * 4.0f;
    const float bend = uniform(-0.02f, 0.02f), speed = uniform(20, 60);
    for (int32_t i = 0; i < n; ++i) {
      const float z = 10.0f * float(i);
      p.push_back({lane + uniform(-1.5f, 1.5f) * (i == 0) + bend * z * z, 0, 40.0f * float(s) + z,
                   speed + uniform(-3, 3), 0});
    }
    line_slot* l = &line_section_slots(s)[j];
    fill_slot(l, p);
    l->tests = std::uniform_int_distribution<int>(0, 9)(random);
    l->failures = std::uniform_int_distribution<int>(0, 3)(random);
    l->sum_section_ticks = l->tests * std::uniform_int_distribution<int>(300, 340)(random);
  }
  void random_store(int32_t first, int32_t normal) {
    make_line_store(first, normal);
    for (int32_t s = 0; s < first + normal; ++s)
      for (int32_t j = 0; j < LINE_SLOTS; ++j)
        if (std::uniform_int_distribution<int>(0, 4)(random) != 0)
          random_line(s, j, std::uniform_int_distribution<int>(3, 6)(random));
  }
  // The chains and steps of every scoring mode over these runs match the sweep's; returns the connected pairs the
  // chains reached, so that a test can see its store is not all unconnected.
  int32_t expect_as_swept() {
    const int32_t sections = line_store_sections();
    int32_t reached = 0;
    for (int32_t mode = 0; mode < 4; ++mode)
      for (const auto& run : {std::pair{0, 8}, std::pair{2, sections}, std::pair{first_lap_sections, 1}}) {
        std::vector<step_table> got_steps(size_t(run.second)), want_steps(size_t(run.second));
        static chain_table got, want;
        line_connectivity(got_steps.data(), got, run.first, run.second, mode);
        sweep(want_steps.data(), want, run.first, run.second, mode);
        EXPECT_EQ(0, std::memcmp(got, want, sizeof got)) << "mode " << mode << " from " << run.first;
        for (int32_t t = 0; t + 1 < run.second; ++t)
          EXPECT_EQ(0, std::memcmp(got_steps[size_t(t)], want_steps[size_t(t)], sizeof(step_table)))
              << "mode " << mode << " from " << run.first << " table " << t;
        for (auto& row : got)
          for (int32_t e : row) reached += e < CHAIN_NONE;
      }
    return reached;
  }
};

TEST_F(LineConnectivity, RandomStoresChainAsASweepDoes) {
  for (int32_t store = 0; store < 3; ++store) {
    random_store(3, 5);
    EXPECT_GT(expect_as_swept(), 0);
    free_line_store();
  }
}

TEST_F(LineConnectivity, ChangedSlotsAreConnectedAgain) {
  random_store(2, 4);
  ASSERT_GT(expect_as_swept(), 0);
  line_slot* s1 = line_section_slots(1);
  line_slot* s2 = line_section_slots(2);
  // A slot's end moved off its lane, then back; another's start; a slot cleared; a slot shortened to two points
  // and to one (neither leads anywhere, one point leads nowhere in), then grown again.
  for (int32_t j = 0; j < LINE_SLOTS; ++j)
    if (s1[j].point_count > 2) {
      s1[j].points[s1[j].point_count - 1].x += 3.0f;
      expect_as_swept();
      s1[j].points[s1[j].point_count - 1].x -= 3.0f;
      break;
    }
  expect_as_swept();
  for (int32_t j = 0; j < LINE_SLOTS; ++j)
    if (s2[j].point_count > 1) {
      s2[j].points[0].x += 4.0f;
      s2[j].points[1].speed = 200;
      break;
    }
  expect_as_swept();
  line_slot_clear(&s1[3]);
  expect_as_swept();
  random_line(1, 4, 2);
  random_line(2, 5, 1);
  expect_as_swept();
  random_line(1, 4, 5);
  random_line(2, 5, 5);
  expect_as_swept();
  // A whole new store of another shape in place of the old (a new track, or the lines read again).
  free_line_store();
  random_store(1, 7);
  EXPECT_GT(expect_as_swept(), 0);
}

}  // namespace
