// The clock, stamp comparison across the 32-bit wrap, the frame sleep, mutexes and the message box.
#include <gtest/gtest.h>

#include <thread>

#include "platform/host/host_clock.h"
#include "platform/quav_message_box.h"
#include "platform/quav_mutex.h"
#include "platform/quav_time.h"
#include "support/child_process.h"

TEST(QuavTime, StampsAreWholeMillisecondsOnTheHostClock) {
  int32_t s, us;
  // The stamp is taken between two readings of the host clock and must lie between them, which
  // shows that both use the same origin.
  uint32_t before = host_milliseconds();
  EXPECT_EQ(quav_time(&s, &us), 1);
  uint32_t after = host_milliseconds();
  EXPECT_EQ(us % 1000, 0);
  EXPECT_GE(us, 0);
  EXPECT_LE(us, 999000);
  // Seconds and microseconds are joined into one count, for example 5 s and 250000 us into 5250.
  // Unsigned arithmetic wraps at 32 bits instead of overflowing.
  uint32_t ms = static_cast<uint32_t>(s) * 1000u + static_cast<uint32_t>(us) / 1000u;
  EXPECT_LE(before, ms);
  EXPECT_LE(ms, after);
}

TEST(QuavTime, StampComparison) {
  struct Case { int32_t as, aus, bs, bus; int expected; };
  // Equal stamps count as "at or before". Seconds decide first, so 4.999 comes before 5.000
  // although its microseconds are larger. INT32_MIN is the second after INT32_MAX, so the wrapped
  // pair is in order too.
  const Case cases[] = {
      {5, 0, 5, 0, 1},           {5, 1000, 5, 0, 0},         {4, 999000, 5, 0, 1},
      {5, 0, 4, 999000, 0},      {INT32_MAX, 0, INT32_MIN, 0, 1},  // across the signed wrap
      {-1, 500000, 0, 0, 1},     {0, 0, -1, 999000, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(quav_stamp_at_or_before(c.as, c.aus, c.bs, c.bus), c.expected) << c.as << "." << c.aus << " <= " << c.bs << "." << c.bus;
}

TEST(QuavTime, SleepReachesTheTargetOnTheMillisecondClock) {
  struct Case { int32_t s, us; uint32_t at_least_ms; };
  // A part of a millisecond is rounded up: 1500 us must take at least 2 ms on this clock.
  const Case cases[] = {{0, 0, 0}, {0, 1500, 2}, {0, 1000, 1}, {0, 20000, 20}};
  for (const Case& c : cases) {
    uint32_t start = host_milliseconds();
    quav_sleep(c.s, c.us);
    // Only the lower bound is checked, since the system may wake a sleeper late. The unsigned
    // difference stays right if the clock wraps during the sleep.
    EXPECT_GE(host_milliseconds() - start, c.at_least_ms) << c.us;
  }
}

TEST(QuavMutex, IsRecursiveAndExcludesOtherThreads) {
  quav_mutex* m = quav_mutex_create();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(quav_mutex_lock(m), 1);
  EXPECT_EQ(quav_mutex_lock(m), 1);  // the owner may take it again
  int counter = 0;
  // The thread starts while the mutex is held twice, so its lock has to wait until both holds are
  // given back.
  std::thread other([&] {
    quav_mutex_lock(m);
    counter += 1;
    quav_mutex_unlock(m);
  });
  quav_mutex_unlock(m);
  counter += 10;  // still held once: the other thread cannot have run its increment yet
  EXPECT_EQ(counter, 10);
  quav_mutex_unlock(m);
  // The thread must be finished before counter is read without the lock and before the mutex it
  // uses is closed.
  other.join();
  EXPECT_EQ(counter, 11);
  quav_mutex_close(m);
  // Closing null is allowed and does nothing that the test could notice.
  quav_mutex_close(nullptr);
}

TEST(QuavMessageBox, TextIsCutAt1023CharactersAndGoesToStandardError) {
  std::string dir = scratch_dir("message_box");
  std::string err = dir + "/stderr.txt";
  std::string body(2000, 'x');
  ASSERT_EQ(run_in_child([&] {
              // With the box switched off, the text goes to standard error, where it can be read
              // back.
              setenv("QUAV_OPTIONS", "[messagebox:no]", 1);
              // Only the child's standard error is redirected; the test runner keeps its own.
              if (!freopen(err.c_str(), "w", stderr)) return 2;
              int result = quav_message_box("Problem", "%s", body.c_str());
              std::fflush(stderr);
              return result == 1 ? 0 : 1;
            }), 0);
  // The limit covers the body alone: the title and ": " come on top of the 1023 characters, and
  // the newline is added after the cut.
  EXPECT_EQ(read_whole_file(err), "Problem: " + std::string(1023, 'x') + "\n");
}
