// The dirt particles: spawning into a bounded pool, flight and fade, the end below the ground, and billboards
// outside the table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/array.h"
#include "scene/particles.h"
#include "terrain/terrain.h"
#include "terrain/tile_defs.h"
#include "track/billboards.h"

namespace {

struct terrain_free {
  void operator()(terrain_record* t) const {
    std::free(t->heights);
    std::free(t);
  }
};

// A 256 ft terrain rising 1 ft per foot of x from 0, and every particle billboard made.
class Particles : public ::testing::Test {
 protected:
  std::unique_ptr<terrain_record, terrain_free> terrain;
  roost_type dirt = {};
  void SetUp() override {
    terrain.reset(static_cast<terrain_record*>(std::calloc(1, sizeof(terrain_record))));
    terrain_record* t = terrain.get();
    t->size_exponent = 7, t->grid_side = 257, t->cell_size = 1, t->tile_size = 2, t->terrain_size = 256;
    t->heights = static_cast<float*>(std::calloc(257 * 257, sizeof(float)));
    for (int z = 0; z < 257; ++z)
      for (int x = 0; x < 257; ++x) t->heights[z * 257 + x] = float(x);
    current_terrain = t;
    billboards_create();
    for (int i = 0; i < PARTICLE_BILLBOARDS; ++i) particle_billboard[i] = billboard_add(0, 0, 0, 1, 1, nullptr);
    particle_pool_reset();
    dirt.texture = 42, dirt.size = 0.5f, dirt.grow = 1.28f, dirt.drag = 0.5f;
    dirt.r = 250, dirt.g = 5, dirt.b = 100, dirt.a = 200;
    dirt.fade_r = 10, dirt.fade_g = -10, dirt.fade_b = 0, dirt.fade_a = -100;
  }
  void TearDown() override {
    billboards_free();
    particle_pool_reset();
    current_terrain = nullptr;
  }
  static billboard& board(int32_t i) { return array_get<billboard>(&billboard_table, i); }
};

TEST_F(Particles, AFullPoolRefusesFurtherSpawnsAndChangesNothing) {
  const float p[3] = {10, 50, 10}, v[3] = {0, 1, 0};
  for (int i = 0; i < PARTICLE_BILLBOARDS; ++i) ASSERT_TRUE(particle_pool_spawn(p, v, &dirt)) << i;
  EXPECT_EQ(particle_pool_live_count(), PARTICLE_BILLBOARDS);
  particle_pool_record before;
  std::memcpy(&before, &particle_pool, sizeof before);
  const float q[3] = {1, 2, 3};
  EXPECT_FALSE(particle_pool_spawn(q, v, &dirt));
  EXPECT_EQ(std::memcmp(&before, &particle_pool, sizeof before), 0);
  EXPECT_EQ(particle_pool_live_count(), PARTICLE_BILLBOARDS);
}

TEST_F(Particles, SpawnShowsTheKindOnItsBillboard) {
  const float p[3] = {10, 50, 12}, v[3] = {1, 2, 3};
  ASSERT_TRUE(particle_pool_spawn(p, v, &dirt));
  const billboard& b = board(particle_pool.live->billboard);
  EXPECT_EQ(b.texture, 42u);
  EXPECT_FLOAT_EQ(b.size, 0.5f);
  EXPECT_FLOAT_EQ(b.z, 12.0f);
  EXPECT_EQ(b.colour[0], 250);
  EXPECT_EQ(b.colour[3], 200);
}

TEST_F(Particles, FlightGrowthAndColoursClampedEachTick) {
  const float p[3] = {10, 50, 10}, v[3] = {128, 0, 0};
  ASSERT_TRUE(particle_pool_spawn(p, v, &dirt));
  particle* q = particle_pool.live;
  particle_pool_update();
  const float dt = 1.0f / 128;
  EXPECT_FLOAT_EQ(q->position[0], 11.0f);                   // moved before slowing
  EXPECT_FLOAT_EQ(q->velocity[0], 128.0f * (1 - dt * 0.5f));
  EXPECT_FLOAT_EQ(q->velocity[1], -32.0f * dt);
  const billboard& b = board(q->billboard);
  EXPECT_FLOAT_EQ(b.x, 11.0f);
  EXPECT_FLOAT_EQ(b.size, 0.5f + 0.01f);
  EXPECT_EQ(b.colour[0], 255);  // 250 + 10 stays at 255
  EXPECT_EQ(b.colour[1], 0);    // 5 - 10 stays at 0
  EXPECT_EQ(b.colour[3], 100);
  particle_pool_update();
  EXPECT_EQ(b.colour[3], 0);     // faded out: the scene frame skips it ...
  EXPECT_EQ(particle_pool_live_count(), 1);  // ... while it still flies
}

TEST_F(Particles, EndsOnlyWhenFallingBelowTheGround) {
  // Rising through the slope (the ground at x = 10 is 10 ft up): not ended while it rises.
  const float p[3] = {10, 5, 10}, up[3] = {0, 64, 0};
  ASSERT_TRUE(particle_pool_spawn(p, up, &dirt));
  particle* q = particle_pool.live;
  int ticks = 0;
  bool below_while_rising = false;
  while (particle_pool_live_count() == 1 && ticks < 2000) {
    particle_pool_update();
    ++ticks;
    if (particle_pool_live_count() == 1 && q->velocity[1] >= 0 && q->position[1] < 10.0f) below_while_rising = true;
  }
  EXPECT_TRUE(below_while_rising);  // it was under the slope on its way up and lived on
  // The tick that ended it was falling and below the ground, and its billboard is hidden.
  EXPECT_LT(q->velocity[1], 0.0f);
  EXPECT_LT(q->position[1], 10.0f);
  EXPECT_GT(q->position[1], 10.0f - 70.0f / 128.0f);  // within one tick's fall of the ground
  EXPECT_EQ(particle_pool_live_count(), 0);
  EXPECT_EQ(board(q->billboard).texture, 0u);
  EXPECT_EQ(particle_pool.free, q);
}

TEST_F(Particles, ABillboardOutsideTheTableShowsNothingButStillFlies) {
  particle_billboard[PARTICLE_BILLBOARDS - 1] = 1 << 30;
  particle_billboard[PARTICLE_BILLBOARDS - 2] = -5;
  particle_pool_reset();
  const float p[3] = {100, 500, 10}, v[3] = {0, 0, 0};
  ASSERT_TRUE(particle_pool_spawn(p, v, &dirt));
  ASSERT_TRUE(particle_pool_spawn(p, v, &dirt));
  ASSERT_TRUE(particle_pool_spawn(p, v, &dirt));
  for (int i = 0; i < 10; ++i) particle_pool_update();
  EXPECT_LT(particle_pool.live->position[1], 500.0f);
  EXPECT_EQ(particle_pool_live_count(), 3);
  for (int i = 0; i < 4000; ++i) particle_pool_update();
  EXPECT_EQ(particle_pool_live_count(), 0);
}

}  // namespace
