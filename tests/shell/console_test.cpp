// The console: the history walk of the line editor, the chat rate limit and its offline refusal, and every command
// with the message it shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/message_line.h"
#include "base/stream.h"
#include "bike/bike_record.h"
#include "platform/growable_array.h"
#include "race/demo_files.h"
#include "race/race_state.h"
#include "scene/cameras.h"
#include "scene/engine_sound.h"
#include "scene/engine_sound_description.h"
#include "scene/hud.h"
#include "scene/scene_services.h"
#include "scene/scene_settings.h"
#include "shell/config_values.h"
#include "shell/console.h"
#include "shell/console_services.h"
#include "shell/frame_clock.h"
#include "shell/menu.h"
#include "settings_snapshot.h"
#include "shell/settings.h"
#include "support/message_watch.h"
#include "support/scratch_data.h"
#include "support/test_physics_world.h"
#include "terrain/terrain_files.h"
#include "track/timing_gates.h"
#include "track/track_hash.h"
#include "track/track_load.h"

namespace {

// Tests the console without a window, by sending key codes to console_handle_key or whole lines to
// console_submit and checking results, messages, history and the globals that commands change. The
// Console fixture sets the shared state to a known start and swaps the two network functions for
// spies that record into global vectors. ConsoleWithRider adds a physics world and a local bike in
// slot 0 for commands that need a viewed rider. type_line goes through the line editor and its
// history; run submits directly and collects the messages shown meanwhile.
constexpr int32_t ENTER = 13, UP = 1001, DOWN = 1002, PAGE_UP = 1003, PAGE_DOWN = 1004;

// What the client was asked to queue.
struct queued_message {
  int32_t kind;
  std::string payload;
};
// The hooks are plain function pointers and can't carry a test object, so the spies record into
// globals, which SetUp empties.
std::vector<queued_message> queued;
std::vector<std::string> file_offers;
// Copies exactly length bytes, so a terminator sent by mistake would show up in the payload
// comparison.
void spy_queue(int32_t kind, const void* payload, int32_t length) {
  queued.push_back({kind, std::string(static_cast<const char*>(payload), size_t(length))});
}
void spy_send_file(const char* line) { file_offers.push_back(line); }

class Console : public testing::Test {
 protected:
  settings_snapshot kept_settings;  // commands set settings: each test leaves them as it found them
  void SetUp() override {
    scratch_data_enter(&root, &data);
    user = root + "/xdg/Tarvex/";
    std::filesystem::create_directories(user);
    // The console compares keys with menu_keys, so these must match the codes the tests send.
    menu_keys.enter = ENTER, menu_keys.up = UP, menu_keys.down = DOWN;
    menu_keys.page_up = PAGE_UP, menu_keys.page_down = PAGE_DOWN;
    console_install();
    ui_text_field_set(&console_input, "");
    console_input.cursor = 0;
    // Count 1 and position 0: slot 0 is the line being edited and submitted lines start at slot 1.
    // One submission therefore makes the count 2.
    console_history = {{}, 1, 0};
    console_scroll = 0;
    last_chat_time = 0;
    // With the last chat at 0, a clock of 100 is well past the two-second wait, so chat is allowed
    // unless a test sets the clock back.
    game_clock = 100;
    // A socket of -1 means not connected.
    net_client.socket = -1;
    queued.clear();
    file_offers.clear();
    net_queue_reliable = spy_queue;
    net_send_file = spy_send_file;
    camera_keyframes.count = 0;
    sim_tick = 0;
    viewed_slot = 0;
  }
  // The tests point these globals at literals and at a stream of their own. Clearing them keeps a
  // later test from finding a track or a recording that isn't there.
  void TearDown() override {
    net_client.socket = -1;
    current_track_name = nullptr;
    current_track_dir = nullptr;
    demo_recording = nullptr;
    time_trial_mode = 0;
    scratch_data_leave(root);
  }
  // Types text into the console and presses enter.
  void type_line(const char* text) {
    // The cast keeps characters above 127 from turning into negative key codes where char is
    // signed.
    for (const char* p = text; *p; ++p) console_handle_key(static_cast<unsigned char>(*p), 0);
    console_handle_key(ENTER, 0);
  }
  // Runs a line as a command: its result and the messages it showed.
  int run(const char* line, std::vector<std::string>* messages = nullptr) {
    // The watch lives for this one call, so the messages are those of this line alone. The
    // caller's vector is replaced, not added to, which lets tests reuse it.
    message_watch w;
    int r = console_submit(line, 0);
    if (messages) *messages = w.texts();
    return r;
  }
  std::string input() const { return console_input.buffer; }
  std::string root, data, user;
};

TEST_F(Console, HistoryKeepsSubmittedLinesNewestFirstAndEditsSurviveTheWalk) {
  type_line("/forcereload");
  EXPECT_EQ(console_history.count, 2);
  EXPECT_STREQ(console_history.slots[1], "/forcereload");
  EXPECT_EQ(input(), "");

  // A repeated line is stored again: the count goes from 2 to 4, with /togglefps in slots 1 and 2
  // and /forcereload in slot 3.
  type_line("/togglefps");
  type_line("/togglefps");
  console_handle_key('x', 0);  // the line being edited survives going up and coming back
  console_handle_key(UP, 0);
  EXPECT_EQ(input(), "/togglefps");
  console_handle_key('!', 0);  // an edited history line keeps its edit
  console_handle_key(UP, 0);
  console_handle_key(UP, 0);
  EXPECT_EQ(input(), "/forcereload");
  console_handle_key(UP, 0);  // the oldest stays
  EXPECT_EQ(input(), "/forcereload");
  // Two steps down lead from slot 3 to slot 1, where the edit was made.
  console_handle_key(DOWN, 0);
  console_handle_key(DOWN, 0);
  EXPECT_EQ(input(), "/togglefps!");
  console_handle_key(DOWN, 0);
  console_handle_key(DOWN, 0);  // slot 0 stays
  EXPECT_EQ(input(), "x");
  EXPECT_EQ(console_history.position, 0);

  // A line that is no command stays in the editor and is not kept.
  ui_text_field_set(&console_input, "");
  console_input.cursor = 0;
  type_line("/nosuchcommand");
  EXPECT_EQ(input(), "/nosuchcommand");
  EXPECT_EQ(console_history.count, 4);
}

// Slot 0 belongs to the editor, so 99 of the 100 slots hold submitted lines. Slot n ends up with
// number 100 - n, and "/bbopt 0" is pushed out.
TEST_F(Console, AHundredSubmissionsKeepTheNinetyNineNewest) {
  char line[32];
  for (int i = 0; i < 100; ++i) {
    std::snprintf(line, sizeof line, "/bbopt %d", i);
    type_line(line);
  }
  EXPECT_EQ(console_history.count, CONSOLE_HISTORY_SLOTS);
  EXPECT_STREQ(console_history.slots[1], "/bbopt 99");
  EXPECT_STREQ(console_history.slots[99], "/bbopt 1");
}

TEST_F(Console, InputLineHoldsAtMost119Characters) {
  // The 31 keys past the limit are dropped, and the text already typed stays.
  for (int i = 0; i < 150; ++i) console_handle_key('a', 0);
  EXPECT_EQ(input().size(), 119u);
}

TEST_F(Console, PageKeysScrollTheRingWithinItsBounds) {
  console_handle_key(PAGE_DOWN, 0);
  EXPECT_EQ(console_scroll, 0);
  // A press moves one line, so the number of presses has to be larger than CONSOLE_SCROLL_MAX for
  // the stop to be reached.
  for (int i = 0; i < 1000; ++i) console_handle_key(PAGE_UP, 0);
  EXPECT_EQ(console_scroll, CONSOLE_SCROLL_MAX);
  console_handle_key(PAGE_DOWN, 0);
  EXPECT_EQ(console_scroll, CONSOLE_SCROLL_MAX - 1);
}

// The clock must be strictly greater than last_chat_time + 2. With the last chat at 10, 11.9 and
// 12.0 are refused and 12.01 passes, which works just because refused lines don't restart the
// wait.
TEST_F(Console, ChatIsRateLimitedAndRefusedOffline) {
  std::vector<std::string> m;
  game_clock = 1.5;  // the clock has not passed 2 s since last_chat_time 0
  EXPECT_EQ(run("hello", &m), 0);
  EXPECT_EQ(m, std::vector<std::string>{"No one likes a spammer"});

  game_clock = 10;
  message_watch w;
  type_line("hello");  // offline: taken, with the message, and it starts the wait
  EXPECT_EQ(w.texts(), std::vector<std::string>{"Not connected to server"});
  EXPECT_STREQ(console_history.slots[1], "hello");
  EXPECT_EQ(last_chat_time, 10);
  EXPECT_TRUE(queued.empty());

  // Any socket but -1 will do here: the spy takes the message, so nothing is sent on it.
  net_client.socket = 7;
  game_clock = 11.9;
  type_line("again");  // refused: stays in the editor, and the wait is not restarted
  EXPECT_EQ(input(), "again");
  EXPECT_EQ(last_chat_time, 10);
  game_clock = 12.0;  // not greater than 10 + 2
  EXPECT_EQ(run("again"), 0);
  game_clock = 12.01;
  EXPECT_EQ(run("gg all"), 1);
  // An ASSERT, because the next lines index the first element and must not run on an empty vector.
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].kind, REL_CHAT);
  EXPECT_EQ(queued[0].payload, "gg all");  // no terminator
}

// Commands whose effect is a setting and a message.
struct command_case {
  const char* line;
  // 1 when the console took the line, even if its argument was bad and a usage text was shown; 0
  // when it did not.
  int result;
  std::vector<std::string> messages;
};

// The rows share state and depend on their order: the second togglespy undoes the first, and
// "/bbopt x" reports the 12 set just before. Message lines are clamped to 0 to 1000. "/fovx" still
// counts as fov with a bad argument, while "/messagelinesx 4" is no command at all.
TEST_F(Console, CommandsShowTheirMessages) {
  // The toggles report the state they switch to, so the expected texts hold only from these
  // starting values.
  config_values.spy = 0;
  config_values.draw_fps = 0;
  config_values.draw_time = 1;
  config_values.draw_ping = 1;
  config_values.billboard_optimize_lookahead = 8;
  keycam_on = 0;
  message_lines = 5;
  forced_reload = 0;
  const command_case cases[] = {
      {"/togglespy", 1, {"Spy mode ON"}},
      {"\\togglespy", 1, {"Spy mode OFF"}},
      {"/togglespy now", 0, {}},  // exact names take nothing after them
      {"/togglekeycam", 1, {"Keycam mode ON"}},
      {"/togglefps", 1, {"FPS display ON"}},
      {"/toggletime", 1, {"Time display OFF"}},
      {"/toggleping", 1, {"Ping display OFF"}},
      {"/bbopt", 1, {"Billboard optimization window is now 8"}},
      {"/bbopt 12", 1, {"Billboard optimization window is now 12"}},
      {"/bbopt x", 1, {"Billboard optimization window is now 12"}},
      {"/fov 95", 1, {"fov set"}},
      {"/fovx", 1, {"Usage: fov <degrees>"}},
      {"/fov nan", 1, {"Usage: fov <degrees>"}},
      {"/forcereload", 1, {"Track will be reloaded on next restart"}},
      {"/messagelines 7", 1, {"Maximum showing messages is now 7"}},
      {"/ messagelines 3", 1, {"Maximum showing messages is now 3"}},
      {"/messagelines", 1, {"Maximum showing messages is now 3"}},
      {"/messagelines 5000", 1, {"Maximum showing messages is now 1000"}},
      {"/messagelines -4", 1, {"Maximum showing messages is now 0"}},
      {"/messagelinesx 4", 0, {}},
      {"/clearkeys", 1, {"Keyframes cleared"}},
      {"/listkeys", 1, {}},
      {"/renderstats", 1, {}},
      {"/", 0, {}},
      {"/pipe", 0, {}},  // no viewed rider
      {"/camangle 10 20", 0, {}},
  };
  for (const command_case& c : cases) {
    std::vector<std::string> m;
    EXPECT_EQ(run(c.line, &m), c.result) << c.line;
    EXPECT_EQ(m, c.messages) << c.line;
  }
  // Two toggles bring spy back to 0. The lookahead and the field of view are checked twice, since
  // the commands must also reach the copies that the scene uses.
  EXPECT_EQ(config_values.spy, 0);
  EXPECT_EQ(keycam_on, 1);
  EXPECT_EQ(config_values.draw_fps, 1);
  EXPECT_EQ(config_values.draw_time, 0);
  EXPECT_EQ(config_values.draw_ping, 0);
  EXPECT_EQ(config_values.billboard_optimize_lookahead, 12);
  EXPECT_EQ(scene_settings.billboard_optimize_lookahead, 12);
  EXPECT_EQ(fov_setting.value, 95);
  EXPECT_EQ(field_of_view, 95.0f);
  EXPECT_EQ(forced_reload, 1);
  EXPECT_EQ(message_lines, 0);
  EXPECT_EQ(config_values.draw_render_stats, 1);
  // SetUp does not set these, so they are put back here by hand.
  message_lines = 5;
  forced_reload = 0;
  keycam_on = 0;
  config_values.draw_render_stats = 0;
}

TEST_F(Console, RenderStatsClearsTheMaxima) {
  // All fields start above zero, so a maximum that was not cleared would make the sum below differ
  // from 0.
  render_stats_maxima = {1, 2, 3, 4, 5, 6, 7};
  EXPECT_EQ(run("/renderstats"), 1);
  EXPECT_EQ(render_stats_maxima.ground_polygons + render_stats_maxima.shader_changes + render_stats_maxima.decals, 0);
  config_values.draw_render_stats = 0;
}

// Bucket 0 is printed under 128 and each following one under half of that, down to bucket 7 under
// 1. Bucket i holds 3 * i here, so a swapped pair would show. Listing also sets the counts to
// zero.
TEST_F(Console, FpsHistogramListsTheBucketsAndEmptiesThem) {
  for (int32_t i = 0; i < 8; ++i) frame_time_histogram[i] = i * 3;
  std::vector<std::string> m;
  EXPECT_EQ(run("/fpshist", &m), 1);
  EXPECT_EQ(m, std::vector<std::string>{"128=0 64=3 32=6 16=9 8=12 4=15 2=18 1=21 "});
  for (int32_t count : frame_time_histogram) EXPECT_EQ(count, 0);
}

// The line is handed over unparsed, with its slash and spaces, and even without a file name. A
// longer word such as "/sendfiles" does not match.
TEST_F(Console, SendFileHandsTheWholeLineToTheClient) {
  EXPECT_EQ(run("/sendfile lap.txt"), 1);
  EXPECT_EQ(run("/  sendfile"), 1);
  EXPECT_EQ(run("/sendfiles x"), 0);
  EXPECT_EQ(file_offers, (std::vector<std::string>{"/sendfile lap.txt", "/  sendfile"}));
}

// Packs the ticks in list order into one number, three digits per key: 100 and 300 would give
// 100300, and a single key gives its own tick. Ticks must stay below 1000, with at most three
// keys, to fit in 32 bits.
int32_t key_ticks() {
  int32_t sum = 0;
  for (int32_t i = 0; i < camera_keyframes.count; ++i)
    sum = sum * 1000 + static_cast<const camera_keyframe*>(camera_keyframes.data)[i].tick;
  return sum;
}

// camera_add_keyframe takes the tick from sim_tick and the position from free_camera, so both are
// left changed afterwards.
void add_key_at(int32_t tick, float x) {
  sim_tick = tick;
  free_camera.x = x;
  camera_add_keyframe();
}

// The distance in ticks decides. At 190 the key at 100 is 90 away and the one at 300 is 110 away,
// so 100 goes. At 200 both are 100 away and the earlier one goes.
TEST_F(Console, DeleteKeyRemovesTheNearestKeyframe) {
  struct {
    int32_t tick;
    int32_t left;  // the tick that stays of keys at 100 and 300
  } cases[] = {{190, 300}, {200, 300}, {250, 100}, {50, 300}, {400, 100}};
  for (auto c : cases) {
    camera_keyframes.count = 0;
    add_key_at(300, 0);
    add_key_at(100, 0);
    // Set after the keys are added, because add_key_at moves sim_tick as well.
    sim_tick = c.tick;
    std::vector<std::string> m;
    EXPECT_EQ(run("/deletekey", &m), 1);
    EXPECT_EQ(m, std::vector<std::string>{"Keyframe deleted"});
    EXPECT_EQ(key_ticks(), c.left) << c.tick;
  }
  // The last case leaves one key, which this removes. On the empty list the command still returns
  // 1 and the count stays at 0 instead of going negative.
  EXPECT_EQ(run("/rmkey"), 1);
  EXPECT_EQ(camera_keyframes.count, 0);
  EXPECT_EQ(run("/rmkey"), 1);
  EXPECT_EQ(camera_keyframes.count, 0);
}

TEST_F(Console, AddKeyKeepsTicksSortedAndTheNewerAfterAnEqualTick) {
  std::vector<std::string> m;
  sim_tick = 256;
  free_camera = {1.5f, 2.0f, -3.25f, -2.0f, 0.9f, 0, 0, 90, 0};
  fov_setting.value = 80;
  EXPECT_EQ(run("/addkey", &m), 1);
  EXPECT_EQ(m, std::vector<std::string>{"Keyframe added"});
  add_key_at(256, 7);
  add_key_at(64, 9);
  ASSERT_EQ(camera_keyframes.count, 3);
  // Taken after the last add, because growing the array may move its data.
  const camera_keyframe* k = static_cast<const camera_keyframe*>(camera_keyframes.data);
  EXPECT_EQ(k[0].tick, 64);
  // Keys 1 and 2 both have tick 256. The one added first, with x 1.5, stays ahead of the newer one
  // with x 7.
  EXPECT_EQ(k[1].position[0], 1.5f);
  EXPECT_EQ(k[2].position[0], 7.0f);
  EXPECT_EQ(k[1].fov, 80.0f);
  EXPECT_EQ(run("/listkeys", &m), 1);
  ASSERT_EQ(m.size(), 3u);
  EXPECT_EQ(m[1].substr(0, 26), "pos = { 1.50, 2.00, -3.25 ");
  // Time is tick / 128, so 256 prints as 2.00. The rotation is a quaternion made from the angles
  // -2.0 and 0.9 radians: its last part is cos(-1.0) * cos(0.45) = 0.54 * 0.90 = 0.49, and its
  // second is sin(-1.0) * cos(0.45) = -0.76.
  EXPECT_NE(m[1].find("}, rot = { 0.24, -0.76, 0.37, 0.49 }, time = 2.00"), std::string::npos) << m[1];
  fov_setting.value = 110;
}

TEST_F(Console, AddKeyReportsAKeyframeThatCouldNotBeAdded) {
  // Makes sure the array has been allocated, then the loop below fills it to its capacity, so the
  // next add has to grow it.
  for (int32_t i = 0; i < 16; ++i) add_key_at(i, 0);
  const int32_t room = camera_keyframes.capacity;
  while (camera_keyframes.count < room) add_key_at(camera_keyframes.count, 0);
  auto kept = quav_array_realloc;
  // Makes growth fail as if memory had run out. The real function is put back before the checks,
  // so nothing else meets the failing one.
  quav_array_realloc = [](void*, size_t) -> void* { return nullptr; };
  std::vector<std::string> m;
  EXPECT_EQ(run("/addkey", &m), 1);
  quav_array_realloc = kept;
  EXPECT_EQ(m, std::vector<std::string>{"Error adding keyframe"});
  // A failed growth must leave the existing keys and their count as they were.
  EXPECT_EQ(camera_keyframes.count, room);
}

TEST_F(Console, SaveTrackInfoWritesTheTrackHashLine) {
  std::vector<std::string> m;
  EXPECT_EQ(run("/savetrackinfo", &m), 1);  // no track: silent
  EXPECT_TRUE(m.empty());
  current_track_dir = "hillside";
  current_track_name = "Hillside";
  first_lap_steps = 12;
  normal_lap_steps = 9;
  start_slot_count = 20;
  // The bytes run from 1 in steps of 13 up to 19 * 13 + 1 = 248. They are all different, so a
  // wrong order shows in the text, and the first, 01, shows that small bytes keep their leading
  // zero.
  for (int i = 0; i < 20; ++i) track_hash[i] = uint8_t(i * 13 + 1);
  EXPECT_EQ(run("/savetrackinfo", &m), 1);
  EXPECT_EQ(m, std::vector<std::string>{"Track info saved to hillside.trackinfo"});
  EXPECT_EQ(read_whole_file(user + "hillside.trackinfo"),
            "dir=hillside\nlongname=hillside\nfirstlap=12\nnormallap=9\ngatecount=20\n"
            "hash=010e1b2835424f5c697683909daab7c4d1deebf8\n");
  EXPECT_EQ(run("/savetrackinfo x"), 0);
  first_lap_steps = normal_lap_steps = start_slot_count = 0;
}

// A folder can't be opened as a file, so the write fails wherever it is tried. The folder inside
// keeps it from being empty, so a plain remove would not clear the way either.
TEST_F(Console, SaveTrackInfoReportsAFailedWrite) {
  current_track_dir = "hillside";
  current_track_name = "Hillside";
  for (const std::string& folder : {user, data})  // a folder where the file goes, in every folder it may go to
    std::filesystem::create_directories(folder + "hillside.trackinfo/inside");
  std::vector<std::string> m;
  EXPECT_EQ(run("/savetrackinfo", &m), 1);
  EXPECT_EQ(m, std::vector<std::string>{"Error writing track info"});
}

TEST_F(Console, WriteSetupAndReadSetupRoundTripAndRefuseBadNames) {
  std::vector<std::string> m;
  const double kept = fov_setting.value;
  // Spaces around the name are cut off and the one inside is kept, so the file is called "fast
  // one".
  EXPECT_EQ(run("/writesetup   fast one  ", &m), 1);
  EXPECT_EQ(m, std::vector<std::string>{"Setup written"});
  EXPECT_TRUE(std::filesystem::is_regular_file(user + "setups/fast one"));
  rider_info_changed = 0;
  EXPECT_EQ(run("/readsetup fast one", &m), 1);
  EXPECT_EQ(m, std::vector<std::string>{"Setup updated"});
  EXPECT_EQ(rider_info_changed, 1);

  // A refused name still returns 1: the command was recognised, and the failure is told by the
  // message alone.
  const command_case refused[] = {
      {"/writesetup ../escape", 1, {"Error writing setup"}},
      {"/writesetup a/b", 1, {"Error writing setup"}},
      {"/writesetup", 1, {"Error writing setup"}},
      {"/readsetup ../config", 1, {"Error reading setup"}},
      {"/readsetup missing", 1, {"Error reading setup"}},
  };
  for (const command_case& c : refused) {
    rider_info_changed = 0;
    EXPECT_EQ(run(c.line, &m), c.result) << c.line;
    EXPECT_EQ(m, c.messages) << c.line;
    // The character after the slash tells readsetup from writesetup.
    if (c.line[1] == 'r') {
      EXPECT_EQ(rider_info_changed, 1) << c.line;  // set whether or not the file was read
    }
  }
  EXPECT_FALSE(std::filesystem::exists(root + "/xdg/escape"));
  EXPECT_EQ(fov_setting.value, kept);
}

// Naming needs a recording and is refused in time trial mode even when there is one. The extension
// is added when missing and not doubled, the name ends at the first space, and it may follow the
// command word directly, as "/namedemofinal" gives final.zvdemo.
TEST_F(Console, NameDemoNamesTheRecordingOnly) {
  static stream recording;
  demo_save_as[0] = 0;
  const command_case offline[] = {{"/namedemo race1", 1, {"Not currently recording a demo"}}};
  std::vector<std::string> m;
  EXPECT_EQ(run(offline[0].line, &m), 1);
  EXPECT_EQ(m, offline[0].messages);
  demo_recording = &recording;
  time_trial_mode = 1;
  EXPECT_EQ(run("/namedemo race1", &m), 1);
  EXPECT_EQ(m, offline[0].messages);
  time_trial_mode = 0;
  struct {
    const char* line;
    const char* name;
  } cases[] = {{"/namedemo race1", "race1.zvdemo"},
               {"/namedemo   heat2.zvdemo trailing", "heat2.zvdemo"},
               {"/namedemofinal", "final.zvdemo"}};
  for (auto c : cases) {
    EXPECT_EQ(run(c.line, &m), 1);
    EXPECT_EQ(m, std::vector<std::string>{"Demo name updated"});
    EXPECT_STREQ(demo_save_as, c.name);
  }
  demo_save_as[0] = 0;
}

class ConsoleWithRider : public Console {
 protected:
  void SetUp() override {
    // The base comes first, so that the scratch folders and the reset globals are in place before
    // the bike is created.
    Console::SetUp();
    test_physics_world();
    bike = bike_create("450sxf(2013)", 0, "9", nullptr, nullptr, nullptr, nullptr);
    // A failed ASSERT in SetUp skips the test body, but TearDown still runs, which is why it
    // checks bike before freeing it.
    ASSERT_NE(bike, nullptr);
    rider_slots[0] = bike;
    rider_control[0] = CONTROL_LOCAL;
  }
  void TearDown() override {
    // The sound slot and the rider slot are given up before the bike is freed, so neither refers
    // to a freed record. The base goes last, the reverse of SetUp.
    engine_sound_slot_free(0);
    rider_slots[0] = nullptr;
    if (bike) bike_free(bike);
    Console::TearDown();
  }
  bike_record* bike = nullptr;
};

// Angles are given in degrees and stored in radians: 90 becomes 1.5708 and -45 becomes -0.7854.
// The turn rates drop to 0, so the camera does not drift from its new aim. With one angle missing,
// the usage text is shown and the old aim stays.
TEST_F(ConsoleWithRider, CamAngleAimsTheFreeCamera) {
  free_camera.yaw_rate = free_camera.pitch_rate = 3;
  std::vector<std::string> m;
  EXPECT_EQ(run("/camangle 90 -45", &m), 1);
  EXPECT_EQ(m, std::vector<std::string>{"Camera aimed"});
  EXPECT_NEAR(free_camera.yaw, 1.5707963f, 1e-6);
  EXPECT_NEAR(free_camera.pitch, -0.7853982f, 1e-6);
  EXPECT_EQ(free_camera.yaw_rate, 0);
  EXPECT_EQ(free_camera.pitch_rate, 0);
  EXPECT_EQ(run("/camangle 90", &m), 1);
  EXPECT_EQ(m, std::vector<std::string>{"Usage: camangle <yaw> <pitch>"});
  EXPECT_NEAR(free_camera.yaw, 1.5707963f, 1e-6);
}

TEST_F(ConsoleWithRider, PipeReplacesTheClassDefaultsFromTheLeft) {
  engine_sound_slot_setup(0, bike, nullptr);
  engine_sound* sound = engine_sound_of_slot(0);
  ASSERT_NE(sound, nullptr);
  // A copy of the parameters as set up; each row starts from it again, so one row's pipe does not
  // carry over into the next.
  const engine_sound_params start = sound->params;
  struct {
    const char* line;
    float length, spread, gain;
    int32_t first, last;
  } cases[] = {
      {"/pipe", 5.0f, 0.918f, -0.85f, 0, 15},  // a four-stroke's defaults
      {"/pipe 4", 4.0f, 0.918f, -0.85f, 0, 15},
      {"/pipe 4 0.5 -0.5 2 9", 4.0f, 0.5f, -0.5f, 2, 9},
      {"/pipe 4 x 1", 4.0f, 0.918f, -0.85f, 0, 15},  // reading stops at the first non-number
  };
  for (auto c : cases) {
    sound->params = start;
    std::vector<std::string> m;
    EXPECT_EQ(run(c.line, &m), 1) << c.line;
    EXPECT_EQ(m, std::vector<std::string>{"Pipe updated"});
    // The expected parameters come from the same engine_sound_set_pipe call, so the test checks
    // which arguments the command passes, not the sound calculation itself.
    engine_sound_params expected = start;
    engine_sound_set_pipe(&expected, c.length, c.spread, c.gain, c.first, c.last);
    EXPECT_EQ(std::memcmp(&expected, &sound->params, sizeof expected), 0) << c.line;
  }
}

TEST_F(ConsoleWithRider, ReadSetupAppliesItToTheLocalRider) {
  const double kept = roll_damping_setting.value;
  std::filesystem::create_directories(user + "setups");
  // The second line is no setting and must be passed over without making the read fail.
  std::ofstream(user + "setups/soft") << "roll_damping=12.5\nnot a setting line\n";
  std::vector<std::string> m;
  EXPECT_EQ(run("/readsetup soft", &m), 1);
  EXPECT_EQ(m, std::vector<std::string>{"Setup updated"});
  EXPECT_EQ(roll_damping_setting.value, 12.5);
  EXPECT_EQ(bike->roll_damping, 12.5f);
  rider_control[0] = CONTROL_ROBOT;  // a rider not ridden here keeps its setup
  // Opening without append empties the file first, so 30 is the one value in it. The bike keeping
  // 12.5 then shows that the setup was not applied to a robot's bike.
  std::ofstream(user + "setups/soft") << "roll_damping=30\n";
  EXPECT_EQ(run("/readsetup soft"), 1);
  EXPECT_EQ(bike->roll_damping, 12.5f);
  roll_damping_setting.value = kept;
}

}  // namespace
