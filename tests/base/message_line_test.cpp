// The message line: what reaches the log, what the ring keeps, and how on-screen lines count and expire.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/message_line.h"
#include "shell/shell_services.h"
#include "support/child_process.h"
#include "support/log_text.h"

namespace {

// The ring, the log and the shell globals are process-wide: each case runs in a child of its own, whose
// expectations are reported by the child's exit status (their messages reach the shared output).
template <typename Fn> void in_child(Fn fn) {
  std::fflush(stdout);
  int status = run_in_child([&] {
    fn();
    std::fflush(stdout);
    return ::testing::Test::HasFailure() ? 1 : 0;
  });
  EXPECT_EQ(status, 0);
}

std::string newest(int k) {
  return console_ring.lines[(console_ring.next_line - k + CONSOLE_RING_LINES) % CONSOLE_RING_LINES];
}

}  // namespace

TEST(MessageLine, LogAddsNewlineOnlyWhenMissingAndResetsColour) {
  struct Case {
    std::string text, logged;
  };
  const std::string long_text(200, 'x');
  const Case cases[] = {
      {"Warning: Can't load rock.qm", "Warning: Can't load rock.qm\n"},
      {"lap 2\n", "lap 2\n"},
      {"", "\n"},
      {"\n", "\n"},
      {"\033[31mred rider", "\033[31mred rider\033[0m\n"},
      {"\033[32mgreen\n", "\033[32mgreen\n\033[0m"},  // the reset follows the text's own newline
      {"100%s done %n", "100%s done %n\n"},          // the text is never a format
      {long_text, long_text + "\n"},                 // logged whole, though the ring cuts it
  };
  std::string path = scratch_dir("message_log") + "/log.txt";
  in_child([&] {
    setenv("QUAV_LOGFILE", path.c_str(), 1);
    unsetenv("QUAV_LOGFILE_FLAGS");
    for (const Case& c : cases) show_message(c.text.c_str());
  });
  std::string expected = "|Logfile \"" + path + "\" opened\n|QUAV 0.31\n";
  for (const Case& c : cases) expected += "|" + c.logged;
  EXPECT_EQ(replace_log_prefixes(read_whole_file(path), "|"), expected);
}

TEST(MessageLine, RingStoresTextCutTo127AndWrapsAfter1000) {
  in_child([] {
    unsetenv("QUAV_LOGFILE");
    std::string long_text;
    for (int i = 0; i < 200; ++i) long_text += char('a' + i % 26);
    show_message(long_text.c_str());
    EXPECT_EQ(console_ring.next_line, 1);
    EXPECT_EQ(newest(1), long_text.substr(0, 127));
    EXPECT_EQ(console_ring.lines[0][127], '\0');

    show_message("short\n");  // shorter text over a line: no old bytes survive, the newline is kept
    EXPECT_EQ(newest(1), "short\n");
    EXPECT_EQ(newest(2), long_text.substr(0, 127));

    for (int i = 2; i < 1000; ++i) show_message(("message " + std::to_string(i)).c_str());
    EXPECT_EQ(console_ring.next_line, 0);
    EXPECT_EQ(newest(1), "message 999");
    show_message("message 1000");
    EXPECT_EQ(console_ring.next_line, 1);
    EXPECT_STREQ(console_ring.lines[0], "message 1000");
    EXPECT_EQ(newest(2), "message 999");
    EXPECT_EQ(newest(1000), "short\n");  // the oldest line still held
  });
}

TEST(MessageLine, VisibleCountFollowsSetting) {
  in_child([] {
    unsetenv("QUAV_LOGFILE");
    message_lines = 5;
    for (int i = 0; i < 6; ++i) show_message(("m" + std::to_string(i)).c_str());
    EXPECT_EQ(console_ring.visible_count, 5);
    for (int k = 1; k <= 6; ++k) EXPECT_EQ(newest(k), "m" + std::to_string(6 - k));

    message_lines = 2;  // lowering the setting hides nothing by itself
    show_message("m6");
    EXPECT_EQ(console_ring.visible_count, 5);
  });
  in_child([] {
    unsetenv("QUAV_LOGFILE");
    message_lines = 0;
    show_message("unseen");
    EXPECT_EQ(console_ring.visible_count, 0);
    EXPECT_EQ(newest(1), "unseen");
  });
}

TEST(MessageLine, LinesExpireTwoSecondsAfterLatestThenEveryFive) {
  in_child([] {
    unsetenv("QUAV_LOGFILE");
    message_lines = 5;
    game_clock = 100.0;
    show_message("a");
    game_clock = 101.0;
    show_message("b");
    show_message("c");
    EXPECT_EQ(message_deadline, 103.0);

    struct Step {
      double clock;
      int visible;
    };
    const Step steps[] = {
        {102.5, 3}, {103.0, 3},  // at the deadline is not past it
        {103.1, 2}, {108.0, 2}, {108.2, 1}, {113.3, 0},
        {200.0, 0},  // nothing left: the deadline stays
    };
    for (const Step& s : steps) {
      game_clock = s.clock;
      message_lines_expire();
      EXPECT_EQ(console_ring.visible_count, s.visible) << "at " << s.clock;
    }
    EXPECT_EQ(message_deadline, 113.3 + 5.0);

    show_message("d");  // a new message restarts the short wait
    EXPECT_EQ(message_deadline, 202.0);
    game_clock = 201.9;
    message_lines_expire();
    EXPECT_EQ(console_ring.visible_count, 1);
  });
}
