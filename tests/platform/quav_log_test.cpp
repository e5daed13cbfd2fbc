// The log file: naming, banner, open modes, prefixes, control lines, closing and the error text.
#include <gtest/gtest.h>

#include "platform/quav_log.h"
#include "support/child_process.h"
#include "support/log_text.h"

namespace {

// Prepares the environment of a child that logs to path (or to no file when path is empty).
void log_env(const char* env_name, const char* flags) {
  // Null removes the variable, so a value inherited from the caller's environment cannot reach the
  // log.
  if (env_name) setenv("QUAV_LOGFILE", env_name, 1); else unsetenv("QUAV_LOGFILE");
  if (flags) setenv("QUAV_LOGFILE_FLAGS", flags, 1); else unsetenv("QUAV_LOGFILE_FLAGS");
}

// The "|" marks where each prefix stood, so the expected texts check the number and place of
// prefixes without their changing contents.
std::string strip_prefixes(const std::string& text) { return replace_log_prefixes(text, "|"); }

}  // namespace

TEST(QuavLog, NamingLineOpensFileWithBannerAndIsNeverWritten) {
  std::string dir = scratch_dir("log_naming");
  std::string path = dir + "/last%s%n.txt";  // a name with format characters is never used as a format
  // The log takes its name once per process, so each case runs in a child whose log has not been
  // used yet; the lambda's return value is the status compared with 0.
  ASSERT_EQ(run_in_child([&] {
              log_env(nullptr, nullptr);
              quav_log("%s", ("QUAV_LOGFILE=" + path).c_str());  // as the game names it
              return 0;
            }), 0);
  // A naming line given through "%s" is an ordinary first line: no name, so no file.
  EXPECT_FALSE(std::filesystem::exists(path));

  ASSERT_EQ(run_in_child([&] {
              log_env(nullptr, nullptr);
              std::string naming = "QUAV_LOGFILE=" + path;
              // Here the naming text is the format argument itself, which is what the log examines
              // on its first call.
              quav_log(naming.c_str(), 0);
              quav_log("speed %d\n", 42);
              quav_log("no newline ");
              quav_log("next\n");
              return 0;
            }), 0);
  std::string text = read_whole_file(path);
  EXPECT_GT(log_prefix_length(text, 0), 0u);
  // The prefix belongs to the call and not to the line: "next" gets one although "no newline "
  // left the line open.
  EXPECT_EQ(strip_prefixes(text), "|Logfile \"" + path + "\" opened\n|QUAV 0.31\n|speed 42\n|no newline |next\n");
}

TEST(QuavLog, NoNameMeansNoFileForTheWholeRun) {
  std::string dir = scratch_dir("log_none");
  ASSERT_EQ(run_in_child([&] {
              log_env(nullptr, nullptr);
              // A relative name such as late.txt would land in the current directory, so the child
              // moves into the scratch directory, where the check for emptiness would find it.
              if (chdir(dir.c_str()) != 0) return 2;
              quav_log("first line\n");
              quav_log("QUAV_LOGFILE=late.txt");  // only the first call may name the file
              // Reporting an error has to work without a log file too.
              quav_error("nothing to report to");
              return 0;
            }), 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

// One way of opening a log file that already holds a line, and whether that line must survive.
struct ModeCase {
  const char* name_prefix;  // put before the path in the naming line
  const char* flags;        // QUAV_LOGFILE_FLAGS, or null
  bool appends;
};

class QuavLogModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(QuavLogModes, OpenModeFollowsPrefixAndFlags) {
  const ModeCase& c = GetParam();
  std::string dir = scratch_dir("log_modes");
  std::string path = dir + "/log.txt";
  { std::ofstream(path) << "old line\n"; }
  ASSERT_EQ(run_in_child([&] {
              log_env(nullptr, c.flags);
              std::string naming = std::string("QUAV_LOGFILE=") + c.name_prefix + path;
              quav_log(naming.c_str(), 0);
              quav_log("new line\n");
              return 0;
            }), 0);
  std::string text = read_whole_file(path);
  // Searching backwards from position 0 can match only at the start, so this asks whether the old
  // line is still first.
  EXPECT_EQ(text.rfind("old line\n", 0) == 0, c.appends) << text;
  EXPECT_NE(text.find("] new line\n"), std::string::npos);
}

// No prefix and ">" both start the file afresh, while ">>" appends. The flags win over the prefix:
// "a" appends without one, and "w" empties the file despite ">>".
INSTANTIATE_TEST_SUITE_P(Cases, QuavLogModes,
                         ::testing::Values(ModeCase{"", nullptr, false}, ModeCase{">", nullptr, false},
                                           ModeCase{">>", nullptr, true}, ModeCase{"", "a", true},
                                           ModeCase{">>", "w", false}));

TEST(QuavLog, EnvironmentNameOverridesNamingLine) {
  std::string dir = scratch_dir("log_env");
  ASSERT_EQ(run_in_child([&] {
              // With the variable set, the naming line is still swallowed, but its name is not
              // used.
              log_env((dir + "/env.txt").c_str(), nullptr);
              std::string naming = "QUAV_LOGFILE=" + dir + "/named.txt";
              quav_log(naming.c_str(), 0);
              // Only the first call can name the file, so this one is plain text. It has to come
              // out literally, since no arguments are passed for its format characters.
              std::string late = "QUAV_LOGFILE=%n%s later lines are text\n";
              quav_log(late.c_str(), 0);
              return 0;
            }), 0);
  EXPECT_TRUE(std::filesystem::exists(dir + "/env.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/named.txt"));
  EXPECT_EQ(strip_prefixes(read_whole_file(dir + "/env.txt")), "|Logfile \"" + dir + "/env.txt\" opened\n|QUAV 0.31\n|QUAV_LOGFILE=%n%s later lines are text\n");
}

TEST(QuavLog, ControlLinesAreNeverWrittenAndCloseDropsLaterLines) {
  std::string dir = scratch_dir("log_control");
  std::string path = dir + "/log.txt";
  ASSERT_EQ(run_in_child([&] {
              log_env(path.c_str(), nullptr);
              // A first byte of 0x13 marks a control line; an unknown word after it is swallowed
              // as well, as WHATEVER shows below.
              quav_log("\x13NOFLUSH");
              quav_log("buffered\n");
              // The literal is split because F is a hex digit and would otherwise be read as part
              // of the escape; N and W are not.
              quav_log("\x13" "FLUSH");
              quav_log("\x13WHATEVER\n");
              // The message is both kept for quav_last_error and logged with "Error: " before it
              // and a newline after it.
              quav_error("the disk is full");
              if (std::string(quav_last_error()) != "the disk is full") return 3;
              // Null closes the log, and the next line is dropped instead of opening the file
              // again.
              quav_log(nullptr);
              quav_log("after close\n");
              return 0;
            }), 0);
  EXPECT_EQ(strip_prefixes(read_whole_file(path)),
            "|Logfile \"" + path + "\" opened\n|QUAV 0.31\n|buffered\n|Error: the disk is full\n");
}

TEST(QuavLog, LastErrorStartsUnknown) {
  // The last error lasts as long as the process, so a child is needed to see the value from before
  // any error.
  EXPECT_EQ(run_in_child([] { return std::string(quav_last_error()) == "Unknown" ? 0 : 1; }), 0);
}
