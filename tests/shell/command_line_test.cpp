// The command line: each option's effect, its clamps and "=" form, "--", the demo file, and the failures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/cpu_mmx.h"
#include "bike/dirt_spray.h"
#include "bike/wheel_ruts.h"
#include "editor/editor_services.h"
#include "graphics/model_lod.h"
#include "graphics/texture_cache.h"
#include "platform/quav_log.h"
#include "shell/config_values.h"
#include "shell/run_options.h"
#include "terrain/ground_settings.h"

namespace {

// Feeds argument lists to options_parse and checks the result, the exact text on the standard
// error and the globals the options write. The parse helper puts most of those globals back to
// fixed starting values before a run, so a case doesn't see what an earlier one set. The struct
// carries back just the result and the error text; option values are read straight from the
// globals, and must be read before the next parse replaces them.
struct parsed {
  options_result result;
  std::string error;
};

// Parses args from the defaults and captures the standard error.
parsed parse(std::vector<std::string> args) {
  // Options also write globals outside run_options, so its reset is not enough and the values
  // below are set by hand. ground_texture_skip starts at 1, so a later 3 shows that
  // --texture-detail writes it too.
  run_options_reset();
  config_values.xres = 640, config_values.yres = 480, config_values.draw_fps = 0;
  texture_reduction = 0, ground_texture_skip = 1, roost_frequency = 250, erode_amount = 0;
  lod_scale = 1, lod_bias = 0, ground_detail_tolerance = 0.0025f, verbose_level = 0, editor_enabled = 0;
  // Static, so the argument text outlives this call: tests read texts such as
  // run_options.demo_to_play after parse has returned, and a pointer into these strings holds
  // until the next parse.
  static std::vector<std::string> kept;
  kept = std::move(args);
  static std::vector<char*> argv;
  // The old pointers refer to strings just replaced, so the list is rebuilt. It has no program
  // name in front: the first entry is already an option.
  argv.clear();
  for (std::string& a : kept) argv.push_back(a.data());
  // GoogleTest allows one stderr capture at a time, so this must be paired with the
  // GetCapturedStderr below before parse runs again.
  testing::internal::CaptureStderr();
  options_result r = options_parse(int32_t(argv.size()), argv.data());
  return {r, testing::internal::GetCapturedStderr()};
}

// Numbers out of range are clamped and the run goes on: --texture-detail 7 gives 4, --erode=250
// gives 100. --fake-lag takes milliseconds and stores seconds, at most 1, so 40 becomes 0.04 and
// 2500 becomes 1.
TEST(CommandLine, OptionsSetTheirValuesWithClampsAndEqualsForms) {
  struct value_case {
    std::vector<std::string> args;
    // Called after the parse, so it sees the new value; returning float lets integer and float
    // settings share one table.
    float (*read)();
    float expected;
  };
  // The chase centre weighs its three parts by 1, 10 and 100, so swapped parts would change the
  // sum: 1 + 25 - 300 = -274.
  const value_case cases[] = {
      {{"--texture-detail", "7"}, [] { return float(texture_reduction); }, 4},
      {{"--texture-detail", "3"}, [] { return float(ground_texture_skip); }, 3},
      {{"--texture-detail=-2"}, [] { return float(texture_reduction); }, 0},
      {{"--ground-texture-detail", "9"}, [] { return float(ground_texture_skip); }, 4},
      {{"--roostfrequency", "5000"}, [] { return float(roost_frequency); }, 1000},
      {{"--erode", "-1"}, [] { return erode_amount; }, 0},
      {{"--erode=250"}, [] { return erode_amount; }, 100},
      {{"--detail", "0.5"}, [] { return ground_detail_tolerance; }, 0.5f},
      {{"--lod-scale", "0"}, [] { return lod_scale; }, 0.000001f},
      {{"--lod-bias", "-3"}, [] { return lod_bias; }, -3},
      {{"--lod-bias=-3"}, [] { return lod_bias; }, -3},
      {{"--lock-fps", "30"}, [] { return float(run_options.lock_fps); }, 30},
      {{"--fake-lag", "2500"}, [] { return float(run_options.fake_lag); }, 1},
      {{"--fake-lag", "40"}, [] { return float(run_options.fake_lag); }, 0.04f},
      {{"--fake-loss", "-5"}, [] { return float(run_options.fake_loss); }, 0},
      {{"--width", "800", "--height=600"}, [] { return float(config_values.xres + config_values.yres); }, 1400},
      {{"--width", "abc"}, [] { return float(config_values.xres); }, 640},
      {{"--depth", "junk"}, [] { return float(run_options.colour_bits); }, 0},
      {{"--depth", "32"}, [] { return float(run_options.colour_bits); }, 32},
      {{"--draw-fps", "1"}, [] { return float(config_values.draw_fps); }, 1},
      {{"--rotate-lineup", "x"}, [] { return float(run_options.lineup_rotation); }, 0},
      {{"--rotate-lineup", "-4"}, [] { return float(run_options.lineup_rotation); }, -4},
      {{"--debug"}, [] { return float(verbose_level); }, 1},
      {{"--super-debug"}, [] { return float(verbose_level); }, 2},
      {{"--debug", "--super-debug", "--debug"}, [] { return float(verbose_level); }, 1},  // the last one counts
      {{"--editor"}, [] { return float(editor_enabled); }, 1},
      {{"--learn", "--nolearn"}, [] { return float(run_options.learning_enabled); }, 0},
      {{"--nosound"}, [] { return float(run_options.sound); }, 0},
      {{"--hidden-hud", "--hidden-pause"}, [] { return float(run_options.show_hud + run_options.show_paused_text); }, 0},
      {{"--chase-center", "1,2.5,-3"}, [] { return run_options.chase_center[0] + run_options.chase_center[1] * 10 +
                                                   run_options.chase_center[2] * 100; }, 1 + 25 - 300},
      {{"--warp", "--record-video", "--glfinish"},
       [] { return float(run_options.warp + run_options.record_video + run_options.gl_finish); }, 3},
  };
  for (const value_case& c : cases) {
    parsed p = parse(c.args);
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    EXPECT_EQ(p.result, OPTIONS_RUN) << line << p.error;
    EXPECT_FLOAT_EQ(c.read(), c.expected) << line;
  }
}

// These options refuse text that is no finite number, as well as a missing value. A leading dash
// alone is no reason: -3 is a good --lod-bias, --debug is not. A flag given a value, as in
// --debug=1, is reported whole as a bad option.
TEST(CommandLine, BadValuesAndBadOptionsEndWithTheirMessage) {
  struct bad_case {
    std::vector<std::string> args;
    const char* message;
  };
  const bad_case cases[] = {
      {{"--lod-bias", "--debug"}, "Bad arg for --lod-bias\n"},
      {{"--texture-detail", "x"}, "Bad arg for --texture-detail\n"},
      {{"--texture-detail"}, "Bad arg for --texture-detail\n"},  // the last argument has no value
      {{"--erode", "nan"}, "Bad arg for --erode\n"},
      {{"--detail", "inf"}, "Bad arg for --detail\n"},
      {{"--lock-fps="}, "Bad arg for --lock-fps\n"},
      {{"--max-detail-distance", "far"}, "Bad arg for --max-detail-distance\n"},
      {{"--fake-loss", "lots"}, "Bad arg for --fake-loss\n"},
      {{"--chase-center", "1,2"}, "Bad arg for --chase-center\n"},
      {{"--chase-center", "1;2;3"}, "Bad arg for --chase-center\n"},
      {{"--roostfrequency", ""}, "Bad arg for --roostfrequency\n"},
      {{"--frobnicate"}, "bad option '--frobnicate'\n"},
      {{"--debug=1"}, "bad option '--debug=1'\n"},
      {{"-x", "demo.zvdemo"}, "bad option '-x'\n"},
      {{"one.zvdemo", "two.zvdemo"}, "Too many files!\n"},
      {{"one.zvdemo", "--", "two.zvdemo"}, "Too many files!\n"},
  };
  for (const bad_case& c : cases) {
    parsed p = parse(c.args);
    EXPECT_EQ(p.result, OPTIONS_FAIL) << c.args[0];
    // Full equality, so a second message or a usage text after the first would fail too.
    EXPECT_EQ(p.error, c.message) << c.args[0];
  }
}

TEST(CommandLine, DoubleDashEndsTheOptionsAndTheRestIsTheDemoFile) {
  parsed p = parse({"--", "--debug"});
  EXPECT_EQ(p.result, OPTIONS_RUN);
  EXPECT_STREQ(run_options.demo_to_play, "--debug");
  EXPECT_EQ(verbose_level, 0);

  p = parse({"race.zvdemo", "--track", "rabbithill"});  // options and the file in any order
  EXPECT_EQ(p.result, OPTIONS_RUN);
  EXPECT_STREQ(run_options.demo_to_play, "race.zvdemo");
  EXPECT_STREQ(run_options.start_track, "rabbithill");

  // The parse before left a demo name behind, so the null below also shows that the reset clears
  // it.
  p = parse({"--debug", "--"});  // "--" last only ends the options
  EXPECT_EQ(p.result, OPTIONS_RUN);
  EXPECT_EQ(run_options.demo_to_play, nullptr);
  EXPECT_EQ(verbose_level, 1);
}

// An empty value and a missing one differ: "--track=" stores an empty text, while a bare --track
// at the end stores null, even after an earlier --track set a name.
TEST(CommandLine, TextOptionsAndTheLastArgumentRules) {
  parsed p = parse({"--track="});
  EXPECT_EQ(p.result, OPTIONS_RUN);
  ASSERT_NE(run_options.start_track, nullptr);
  EXPECT_STREQ(run_options.start_track, "");  // an empty name, matching no track

  p = parse({"--track", "a", "--record-audio", "x.raw", "--password", "pw", "--track"});
  EXPECT_EQ(p.result, OPTIONS_RUN);
  EXPECT_EQ(run_options.start_track, nullptr);  // the last, valueless one unsets it
  EXPECT_STREQ(run_options.record_audio, "x.raw");
  EXPECT_STREQ(run_options.password, "pw");

  p = parse({"--width", "800", "--width"});  // the others change nothing
  EXPECT_EQ(p.result, OPTIONS_RUN);
  EXPECT_EQ(config_values.xres, 800);

  // The scheme before the first colon is dropped and the port stays in server_name.
  p = parse({"--track", "rabbithill", "--connect", "tarvex:race.example.net:4000"});
  EXPECT_EQ(p.result, OPTIONS_RUN);
  EXPECT_STREQ(run_options.server_name, "race.example.net:4000");
  EXPECT_EQ(run_options.start_track, nullptr);  // connecting wins: no first race

  // The retired option prints its notice without failing the parse, so --open-home after it still
  // decides the result.
  p = parse({"--bikes", "12", "--open-home"});
  EXPECT_EQ(p.result, OPTIONS_OPEN_HOME);
  EXPECT_EQ(p.error, "--bikes doesn't do anything anymore\n");
}

TEST(CommandLine, NoMmxClearsTheFlag) {
  // parse does not reset this flag, so it is set here; on a machine without MMX it could already
  // be 0 and the check would prove nothing.
  cpu_mmx = 1;
  EXPECT_EQ(parse({"--nommx"}).result, OPTIONS_RUN);
  EXPECT_EQ(cpu_mmx, 0);
  // Detects the flag again, so later tests in this program don't run with it forced off.
  cpu_detect_mmx();
}

}  // namespace
