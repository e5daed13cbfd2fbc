// The real program end to end under Xvfb: a race on the stock track with video and audio recorded, ended by a
// terminate signal; the fatal start-up paths; and the same run twice giving the same bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/ripemd160.h"
#include "base/startup_check.h"
#include "shell/game_run.h"
#include "shell/shell_doors.h"
#include "terrain/terrain_files.h"
#include "track/track_load.h"
#include "support/child_process.h"
#include "support/fresh_process.h"

namespace {

const std::string program = std::string(TARVEX_BINARY_DIR) + "/data/tarvex";

struct run_result {
  int exit_code = -1;  // -1: killed or timed out
  std::string out, err;
};

// Starts the program with args, a user folder of its own and the data folder given (empty: the program's own),
// sends SIGTERM after run_seconds (0: never) once its standard output holds at least min_out_bytes (a slow machine
// or the sanitizer build may need longer to get there; at three quarters of the limit it is sent regardless), and
// waits at most limit_seconds in all.
run_result run_program(const std::string& folder, const std::vector<std::string>& args, double run_seconds,
                       double limit_seconds, const std::string& data_folder = "", uintmax_t min_out_bytes = 0) {
  std::string out_path = folder + "/stdout", err_path = folder + "/stderr";
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    setenv("XDG_DATA_HOME", (folder + "/xdg").c_str(), 1);
    if (data_folder.empty()) unsetenv("ZV_HOME");
    else setenv("ZV_HOME", data_folder.c_str(), 1);
    setenv("QUAV_OPTIONS", "[messagebox:no]", 1);
    unsetenv("QUAV_LOGFILE");
    int o = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  run_result r;
  auto start = std::chrono::steady_clock::now();
  bool signalled = false;
  int status = 0;
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::error_code ec;
    const uintmax_t written = min_out_bytes ? std::filesystem::file_size(out_path, ec) : 0;
    const bool enough = ec ? false : written >= min_out_bytes;
    if (run_seconds > 0 && !signalled && t >= run_seconds && (enough || t >= 0.75 * limit_seconds)) {
      kill(pid, SIGTERM);
      signalled = true;
    }
    if (t >= limit_seconds) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      status = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (status != -1 && WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  r.out = read_whole_file(out_path);
  r.err = read_whole_file(err_path);
  return r;
}

// The frames of a stream of binary PPM images; false when it is not a sequence of whole ones of that size.
bool split_frames(const std::string& bytes, int width, int height, std::vector<std::string>* frames) {
  std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  size_t size = header.size() + size_t(width) * size_t(height) * 3;
  if (bytes.size() % size != 0) return false;
  for (size_t at = 0; at < bytes.size(); at += size) {
    if (bytes.compare(at, header.size(), header) != 0) return false;
    frames->push_back(bytes.substr(at + header.size(), size - header.size()));
  }
  return true;
}

class GameRun : public testing::Test {
 protected:
  void SetUp() override {
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    folder = scratch_dir(std::string("GameRun.") + info->name());
  }
  void TearDown() override {
    std::error_code ec;
    if (!HasFailure()) std::filesystem::remove_all(folder, ec);
  }
  // A fresh user folder for one run with a windowed "@config".
  std::string user_folder(const std::string& name) {
    std::string run = folder + "/" + name;
    std::filesystem::create_directories(run + "/xdg/Tarvex");
    std::ofstream(run + "/xdg/Tarvex/config") << "xres=320\nyres=240\nvideo_mode=Windowed\n";
    return run;
  }
  std::string folder;
};

TEST_F(GameRun, ARecordedRaceEndsInOrderOnTerminate) {
  ASSERT_TRUE(std::filesystem::exists(program)) << program;
  std::vector<std::vector<std::string>> frames(2);
  std::vector<std::string> audio(2);
  for (int k = 0; k < 2; ++k) {
    std::string run = user_folder("run" + std::to_string(k));
    run_result r = run_program(run, {"--track", "rabbithill", "--lock-fps", "32", "--record-video", "--record-audio",
                                     run + "/audio.raw"},
                               6.0, 120.0, "", 24 * (15 + 320 * 240 * 3));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string log = read_whole_file(run + "/xdg/Tarvex/lastlog.txt");
    for (const char* line : {"GL_VENDOR: ", "GL_RENDERER: ", "GL_VERSION: ", "GL_EXTENSIONS: ", "Deallocating bikes\n",
                             "Finished deallocating bikes\n"}) {
      EXPECT_NE(log.find(line), std::string::npos) << line;
    }
    std::string config = read_whole_file(run + "/xdg/Tarvex/config");
    EXPECT_NE(config.find("track=rabbithill\n"), std::string::npos);
    EXPECT_NE(config.find("screenshot_key=(k)s\n"), std::string::npos);  // written whole at shutdown
    ASSERT_TRUE(split_frames(r.out, 320, 240, &frames[k])) << r.out.size();
    EXPECT_GT(frames[k].size(), 10u);
    audio[k] = read_whole_file(run + "/audio.raw");
    EXPECT_EQ(audio[k].size() % 1380, 0u);
    EXPECT_GT(audio[k].size(), 1380u * 64);
    EXPECT_NE(audio[k].find_first_not_of('\x80'), std::string::npos) << "the recording is silent";
  }
  size_t common = std::min(frames[0].size(), frames[1].size());
  for (size_t i = 0; i < common; ++i) EXPECT_TRUE(frames[0][i] == frames[1][i]) << "frame " << i;
  size_t bytes = std::min(audio[0].size(), audio[1].size());
  EXPECT_EQ(audio[0].substr(0, bytes), audio[1].substr(0, bytes));
  // The last frame for the note: a picture of the race as the program drew it.
  std::filesystem::create_directories(std::string(TARVEX_BINARY_DIR) + "/test-outputs");
  std::ofstream(std::string(TARVEX_BINARY_DIR) + "/test-outputs/game_run_last_frame.ppm", std::ios::binary)
      << "P6\n320 240\n255\n" << frames[0].back();
}

TEST_F(GameRun, StartUpFailuresAreReported) {
  ASSERT_TRUE(std::filesystem::exists(program)) << program;
  std::string empty = folder + "/empty-data";
  std::filesystem::create_directories(empty);
  run_result r = run_program(user_folder("nodata"), {}, 0, 30.0, empty);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("Can't find game data"), std::string::npos) << r.err;

  // Game data without a track: a marker archive of its own, whose digest the start-up in a child expects.
  std::string bare = folder + "/bare-data";
  std::filesystem::create_directories(bare + "/packed");
  std::ofstream(bare + "/packed/readme.txt") << "no tracks here\n";
  ASSERT_EQ(run_build_tool("saf_pack", {bare + "/zzzz.saf", bare + "/packed"}), 0);
  std::string archive = read_whole_file(bare + "/zzzz.saf");
  ripemd160_context digest;
  ripemd160_init(&digest);
  ripemd160_update(&digest, archive.data(), std::min<size_t>(archive.size(), 1 << 20));
  ripemd160_final(&digest);
  static char hex[41];
  for (int i = 0; i < 20; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest.digest[i]);
  std::string user = user_folder("notrack");
  std::string err_path = user + "/stderr";
  int code = run_in_child([&] {
    setenv("ZV_HOME", bare.c_str(), 1);
    setenv("XDG_DATA_HOME", (user + "/xdg").c_str(), 1);
    if (!std::freopen(err_path.c_str(), "w", stderr)) return 126;
    marker_archive_digest = hex;
    char name[] = "tarvex";
    char* argv[] = {name, nullptr};
    int exit_code = 0;
    int run = game_startup(1, argv, &exit_code);
    return run ? 99 : exit_code;
  });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(read_whole_file(err_path), "No tracks found\n");

  // An audio recording that cannot be opened is reported, and the game plays on with its normal sound.
  r = run_program(user_folder("noaudio"), {"--track", "rabbithill", "--record-audio", folder}, 3.0, 60.0);  // a folder
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("Can't open '" + folder + "'"), std::string::npos) << r.err;

  r = run_program(user_folder("badopt"), {"--frobnicate"}, 0, 30.0);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "bad option '--frobnicate'\n");
}

// Start-up alone on the stock data in a fresh process (a forked one would share this one's display connection):
// which first race the command line gives. The arguments come in TARVEX_FIRST_RACE_ARGS, blank-separated, and the
// expectation in TARVEX_FIRST_RACE_TRACK ("-" for no race) and TARVEX_FIRST_RACE_MENU.
TEST(GameRunChild, DISABLED_FirstRace) {
  std::vector<std::string> args{"tarvex", "--nosound"};
  std::string text = std::getenv("TARVEX_FIRST_RACE_ARGS") ? std::getenv("TARVEX_FIRST_RACE_ARGS") : "";
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) args.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  int exit_code = 0;
  ASSERT_TRUE(game_startup(int32_t(argv.size()), argv.data(), &exit_code));
  ASSERT_TRUE(game_run.first_frame_ok);
  std::string track = std::getenv("TARVEX_FIRST_RACE_TRACK");
  if (track == "-") {
    EXPECT_EQ(current_track_name, nullptr);
  } else {
    ASSERT_NE(current_track_name, nullptr);
    EXPECT_EQ(std::string(current_track_dir), track);
  }
  EXPECT_EQ(current_menu_screen, std::atoi(std::getenv("TARVEX_FIRST_RACE_MENU")));
}

TEST_F(GameRun, TheCommandLineDecidesTheFirstRace) {
  struct race_case {
    const char* args;
    const char* track;  // the loaded track's folder; "-": no race
    const char* menu;   // the menu screen the loop starts with
  };
  const race_case cases[] = {
      {"--track rabbithill", "rabbithill", "0"},
      {"--track no-such-track", "rabbithill", "0"},  // the "Track" choice's item: the first track
      {"--track=", "rabbithill", "0"},
      {"--track rabbithill --connect tarvex:race.example.net", "-", "-1"},
      {"", "-", "0"},
  };
  for (const race_case& c : cases) {
    std::string user = user_folder("first-race");
    int code = run_test_in_fresh_process(
        "GameRunChild.DISABLED_FirstRace",
        {"ZV_HOME=" + std::string(TARVEX_BINARY_DIR) + "/data", "XDG_DATA_HOME=" + user + "/xdg",
         std::string("TARVEX_FIRST_RACE_ARGS=") + c.args, std::string("TARVEX_FIRST_RACE_TRACK=") + c.track,
         std::string("TARVEX_FIRST_RACE_MENU=") + c.menu});
    EXPECT_EQ(code, 0) << c.args;
  }
}

}  // namespace
