// The worker pool runs every index of a job once and returns only when all of them have returned.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>

#include "platform/quav_workers.h"

namespace {

struct tally {
  std::unique_ptr<std::atomic<int32_t>[]> hits;
  int32_t slow;  // the index that takes a while; -1 for none
};

void hit(void* context, int32_t i) {
  tally* t = static_cast<tally*>(context);
  if (i == t->slow) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  t->hits[size_t(i)].fetch_add(1);
}

// Each round's tally lives only for its round: a worker that woke late and ran a call of a finished job would
// count into the wrong round, or miss one.
TEST(QuavWorkers, EveryIndexOnceAndAllReturnedOnReturn) {
  constexpr int32_t counts[] = {0, 1, 2, 3, 9, 64};
  for (int32_t threads : {1, 8}) {
    quav_workers* pool = quav_workers_start(threads);
    ASSERT_NE(pool, nullptr);
    for (int32_t round = 0; round < 600; ++round) {
      const int32_t count = counts[round % 6];
      tally t{std::make_unique<std::atomic<int32_t>[]>(size_t(count) + 1), round % 7 == 0 ? count - 1 : -1};
      quav_workers_run(pool, count, hit, &t);
      for (int32_t i = 0; i < count; ++i)
        ASSERT_EQ(t.hits[size_t(i)].load(), 1) << threads << " threads, round " << round << ", index " << i;
    }
    quav_workers_stop(pool);
  }
}

// A posted job runs on the workers while the poster does its own work; the finish returns with every index run once,
// and a post of nothing finishes at once.
TEST(QuavWorkers, PostedJobRunsBesideThePosterAndFinishes) {
  quav_workers* pool = quav_workers_start(2);
  ASSERT_NE(pool, nullptr);
  for (int32_t round = 0; round < 50; ++round) {
    tally t{std::make_unique<std::atomic<int32_t>[]>(17), -1};
    quav_workers_post(pool, 16, hit, &t);
    if (round == 0) {  // the workers take indices before the poster joins in
      int32_t ran = 0;
      for (int32_t tries = 0; tries < 1000 && ran == 0; ++tries) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        for (int32_t i = 0; i < 16; ++i) ran += t.hits[size_t(i)].load();
      }
      EXPECT_GT(ran, 0);
    }
    quav_workers_finish(pool);
    for (int32_t i = 0; i < 16; ++i) ASSERT_EQ(t.hits[size_t(i)].load(), 1) << "round " << round << ", index " << i;
  }
  quav_workers_post(pool, 0, hit, nullptr);
  quav_workers_finish(pool);
  quav_workers_stop(pool);
}

// The poster helping between a post and its finish runs indices no worker took, each index once (a slow first
// index now and then); once none is left, helping runs nothing; a post of nothing gives nothing to help with.
TEST(QuavWorkers, PosterHelpsWithIndicesLeftAndEachRunsOnce) {
  for (int32_t threads : {1, 3}) {
    quav_workers* pool = quav_workers_start(threads);
    ASSERT_NE(pool, nullptr);
    for (int32_t round = 0; round < 200; ++round) {
      const int32_t count = 1 + round % 12;
      tally t{std::make_unique<std::atomic<int32_t>[]>(size_t(count) + 1), round % 5 == 0 ? 0 : -1};
      quav_workers_post(pool, count, hit, &t);
      int32_t helped = 0;
      while (quav_workers_help(pool)) ++helped;
      EXPECT_FALSE(quav_workers_help(pool));
      EXPECT_LE(helped, count);
      quav_workers_finish(pool);
      for (int32_t i = 0; i < count; ++i)
        ASSERT_EQ(t.hits[size_t(i)].load(), 1) << threads << " threads, round " << round << ", index " << i;
    }
    quav_workers_post(pool, 0, hit, nullptr);
    EXPECT_FALSE(quav_workers_help(pool));
    quav_workers_finish(pool);
    quav_workers_stop(pool);
  }
}

// Workers watch for the next job only a little while after the last one, then sleep: a pool between the ticks of
// an idle game takes next to no processor time (four threads watching 50 ms would take 200 ms of it).
TEST(QuavWorkers, IdleWorkersSleep) {
  quav_workers* pool = quav_workers_start(4);
  ASSERT_NE(pool, nullptr);
  tally t{std::make_unique<std::atomic<int32_t>[]>(9), -1};
  quav_workers_run(pool, 8, hit, &t);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const std::clock_t before = std::clock();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const double busy = double(std::clock() - before) / CLOCKS_PER_SEC;
  EXPECT_LT(busy, 0.02);
  quav_workers_run(pool, 8, hit, &t);  // and they wake for the next job
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(t.hits[size_t(i)].load(), 2);
  quav_workers_stop(pool);
}

}  // namespace
