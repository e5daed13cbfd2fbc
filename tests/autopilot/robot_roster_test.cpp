// The robot roster: its 80 rows with numbers, personalities, bikes through the aliases and looks; choosing a
// personality by name.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "autopilot/robot_roster.h"
#include "base/data_folders.h"
#include "base/file_index.h"
#include "base/stream.h"
#include "bike/bike_record.h"
#include "bike/stock_bike.h"
#include "platform/quav_log.h"
#include "support/child_process.h"

namespace {

// The tests compare the roster table with expected rows, check that its personality and bike names
// resolve in the tables they refer to, drive the choice of a personality by name, and open every
// texture the rows name. Null table fields pass through a helper that turns them into "-", so two
// nulls compare equal and std::string is never built from a null pointer. The tests that change
// environment variables also put them back or remove them, because the whole process shares them.
std::string text(const char* s) { return s ? s : "-"; }

TEST(RobotRoster, RowsByNumber) {
  struct row {
    int32_t number;
    const char *personality, *bike, *gear, *helmet, *skin, *wheels;
  };
  const row rows[] = {
      {20, "charger", "kx125", "@rider_body-alt1.png", "@rider_head-alt1.png", nullptr, nullptr},
      {23, "charger", "kx125", "@rider_body-alt1.png", nullptr, "@kx125-alt1.png", "@wheels-alt1.png"},
      {27, "charger", "yz125", "@rider_body-alt1.png", "@rider_head-alt2.png", "@yz125-alt1.png", "@wheels-alt1.png"},
      {35, "charger", "rm125", "@rider_body-alt1.png", nullptr, "@rm125-alt1.png", "@wheels-alt1.png"},
      {39, "charger", "rm125", nullptr, "@rider_head-alt1.png", nullptr, nullptr},
      {43, "steady", "crf250", nullptr, nullptr, nullptr, nullptr},
      {59, "steady", "yz250f_se(2006)", nullptr, nullptr, nullptr, nullptr},
      {62, "charger", "crf250", "@rider_body-alt3.png", "@rider_head-alt2.png", nullptr, nullptr},
      {79, "charger", "yz250f_se(2006)", nullptr, nullptr, nullptr, nullptr},
      {84, "cruiser", "crf250", "@rider_body-alt1.png", "@rider_head-alt1.png", "@crf250-alt1.png", "@wheels-alt1.png"},
      {89, "cruiser", "kx250f", "@rider_body-alt2.png", "@rider_head-alt2.png", "@kx250f-alt2.png", "@wheels-alt2.png"},
      {90, "cruiser", "yz250f", "@rider_body-alt1.png", "@rider_head-alt1.png", "@yz250f-alt1.png", "@wheels-alt1.png"},
      {99, "cruiser", "rmz250", "@rider_body-alt2.png", "@rider_head-alt2.png", "@rmz250-alt2.png", "@wheels-alt2.png"},
  };
  for (const row& r : rows) {
    // The roster starts at number 20 and has no gaps, so a row's index is its number less 20:
    // number 84 is at index 64.
    const robot_roster_row& got = robot_roster[r.number - 20];
    EXPECT_EQ(text(got.number), std::to_string(r.number));
    EXPECT_EQ(text(got.personality), r.personality) << r.number;
    // This is the name as the table stores it, before any alias: "crf250" here, not
    // "crf250(2008)".
    EXPECT_EQ(text(got.bike), r.bike) << r.number;
    EXPECT_EQ(text(got.gear), text(r.gear)) << r.number;
    EXPECT_EQ(text(got.helmet), text(r.helmet)) << r.number;
    EXPECT_EQ(text(got.skin), text(r.skin)) << r.number;
    EXPECT_EQ(text(got.wheels), text(r.wheels)) << r.number;
  }
}

TEST(RobotRoster, EveryRowHasAPersonalityAndAStockBike) {
  int32_t by_personality[PERSONALITY_ROWS] = {};
  for (int32_t i = 0; i < ROBOT_ROSTER_ROWS; ++i) {
    const robot_roster_row& r = robot_roster[i];
    EXPECT_EQ(text(r.number), std::to_string(20 + i));
    bool known = false;
    // Starts at 1, so a roster row that named personality 0 would count as unknown.
    for (int32_t p = 1; p < PERSONALITY_ROWS; ++p)
      if (r.personality && std::strcmp(r.personality, personalities[p].name) == 0) known = true, ++by_personality[p];
    EXPECT_TRUE(known) << r.number;
    // The roster's short name goes through the alias first, so "crf250" is looked up as
    // "crf250(2008)".
    EXPECT_NE(stock_bike_find(bike_name_alias(r.bike)), nullptr) << r.number << " " << text(r.bike);
  }
  EXPECT_EQ(by_personality[1], 20);  // steady: 40-59
  EXPECT_EQ(by_personality[2], 40);  // charger: 20-39 and 60-79
  EXPECT_EQ(by_personality[3], 20);  // cruiser: 80-99
  EXPECT_EQ(by_personality[4], 0);   // tester only by "--practice"
}

TEST(RobotRoster, AliasesAndPersonalityNames) {
  EXPECT_STREQ(bike_name_alias("crf250"), "crf250(2008)");
  EXPECT_STREQ(bike_name_alias("kx250f"), "kx250f(2008)");
  EXPECT_STREQ(bike_name_alias("rmz250"), "rmz250(2008)");
  EXPECT_STREQ(bike_name_alias("yz250f"), "yz250f(2008)");
  // A name without an alias comes back unchanged.
  EXPECT_STREQ(bike_name_alias("kx125"), "kx125");

  bike_record b = {};
  const char* names[] = {"steady", "charger", "cruiser", "tester"};
  for (int32_t i = 0; i < 4; ++i) {
    // The names stand in table order from row 1, so names[0] gives personality 1 and names[3]
    // gives 4.
    set_autopilot_personality(&b, names[i]);
    EXPECT_EQ(b.personality, i + 1);
  }
  const std::string log = scratch_dir("RobotRoster.log") + "/log.txt";
  quav_log_reset();
  setenv("QUAV_LOGFILE", log.c_str(), 1);
  set_autopilot_personality(&b, "empty");  // row 0 cannot be chosen by name
  // The loop above left personality 4 in the record, so a 1 here shows that an unknown name writes
  // the fallback and does not just keep the old value.
  EXPECT_EQ(b.personality, 1);
  set_autopilot_personality(&b, "daredevil");
  EXPECT_EQ(b.personality, 1);
  quav_log_reset();
  unsetenv("QUAV_LOGFILE");
  const std::string text_logged = read_whole_file(log);
  EXPECT_NE(text_logged.find("auto pilot personality 'daredevil' not found\n"), std::string::npos);
  EXPECT_NE(text_logged.find("auto pilot personality 'empty' not found\n"), std::string::npos);
}

}  // namespace

namespace {

// Every texture the roster names is in the stock data.
TEST(RobotRoster, TexturesAreInTheStockData) {
  const char* home = std::getenv("ZV_HOME");
  // Copied because the setenv below may invalidate the pointer from getenv; afterwards home is
  // only tested for null.
  const std::string saved = home ? home : "";
  setenv("ZV_HOME", (std::string(TARVEX_BINARY_DIR) + "/data").c_str(), 1);
  // Both are forgotten after each change of ZV_HOME, here and at the end, so that lookups follow
  // the new value.
  search_dirs_forget();
  file_index_forget();
  for (const robot_roster_row& r : robot_roster)
    for (const char* name : {r.gear, r.helmet, r.skin, r.wheels}) {
      // A null field means the row names no texture of that kind.
      if (!name) continue;
      stream* s = file_open(name, "rb");
      EXPECT_NE(s, nullptr) << r.number << " " << name;
      // EXPECT_NE lets the loop go on after a missing texture, so one run reports them all, and
      // the null stream must not reach file_close.
      if (s) file_close(s);
    }
  // A variable that was unset is unset again, not left as an empty string.
  if (home)
    setenv("ZV_HOME", saved.c_str(), 1);
  else
    unsetenv("ZV_HOME");
  search_dirs_forget();
  file_index_forget();
}

}  // namespace
