// The platform options: accepted words, malformed values, repeated entries and the name cut.
#include <gtest/gtest.h>

#include "platform/quav_log.h"
#include "platform/quav_options.h"
#include "support/child_process.h"

namespace {

// One query against one options text. The fallback is chosen to differ from the expected value
// wherever the text should decide, so a setting that was ignored would show.
struct OptionCase {
  const char* options;  // QUAV_OPTIONS
  const char* name;
  bool boolean;         // query kind
  int32_t fallback;
  int32_t expected;
  bool complains;       // logs "unrecognized setting for <name>"
};

class QuavOptions : public ::testing::TestWithParam<OptionCase> {};

}  // namespace

TEST_P(QuavOptions, ValueOrDefault) {
  const OptionCase& c = GetParam();
  std::string dir = scratch_dir("options");
  std::string log = dir + "/log.txt";
  // The options and the log's name are kept per process, so each case sets both in a child before
  // anything reads them.
  int status = run_in_child([&] {
    setenv("QUAV_LOGFILE", log.c_str(), 1);
    setenv("QUAV_OPTIONS", c.options, 1);
    // The reload makes sure that the text just set is the one searched.
    quav_options_reload();
    int32_t got = c.boolean ? quav_option_bool(c.name, c.fallback) : quav_option_int(c.name, c.fallback);
    return got == c.expected ? 0 : 1;
  });
  EXPECT_EQ(status, 0) << c.options << " " << c.name;
  // The newline ends the name, so a complaint about a longer name starting with the same letters
  // would not match.
  std::string complaint = std::string("unrecognized setting for ") + c.name + "\n";
  EXPECT_EQ(read_whole_file(log).find(complaint) != std::string::npos, c.complains);
}

// A number is read as far as it goes: "11025xyz" gives 11025, a leading space is skipped and
// 99999999999 stops at INT32_MAX, all without complaint. No digits, or a word not known, gives the
// fallback and a complaint. Of two entries for one name the first counts, so 4 beats 9. The whole
// name between bracket and colon must match: "sound-rate" is not found inside "xsound-rate", nor
// "dsn" in "dsnd".
INSTANTIATE_TEST_SUITE_P(
    Cases, QuavOptions,
    ::testing::Values(
        OptionCase{"", "dsnd", true, 1, 1, false},
        OptionCase{"[dsnd:no]", "dsnd", true, 1, 0, false},
        OptionCase{"[dsnd:off][waveout:yes]", "waveout", true, 0, 1, false},
        OptionCase{"[threaded:on]", "threaded", true, 0, 1, false},
        OptionCase{"[dsnd:maybe]", "dsnd", true, 1, 1, true},
        OptionCase{"[dsnd:No]", "dsnd", true, 1, 1, true},    // the words are lower case
        OptionCase{"[dsnd:yes", "dsnd", true, 0, 0, true},    // the closing bracket belongs to the word
        OptionCase{"[sound-rate:]", "sound-rate", false, 22050, 22050, true},
        OptionCase{"[sound-rate:11025xyz]", "sound-rate", false, 22050, 11025, false},
        OptionCase{"[sound-rate: -8000]", "sound-rate", false, 22050, -8000, false},
        OptionCase{"[sound-rate:99999999999]", "sound-rate", false, 22050, INT32_MAX, false},
        OptionCase{"[sound-channels:4][sound-channels:9]", "sound-channels", false, 16, 4, false},
        OptionCase{"[xsound-rate:5][sound-rate:7]", "sound-rate", false, 0, 7, false},
        OptionCase{"[dsnd:no]", "dsn", true, 1, 1, false}));

TEST(QuavOptions, NamesAreCutAtSixtyCharacters) {
  std::string long_name(70, 'q');
  // The text holds just 60 letters, while the query below asks with all 70. It can find the entry
  // only if the queried name is cut first.
  std::string options = "[" + long_name.substr(0, 60) + ":on]";
  EXPECT_EQ(run_in_child([&] {
              setenv("QUAV_OPTIONS", options.c_str(), 1);
              quav_options_reload();
              return quav_option_bool(long_name.c_str(), 0) == 1 ? 0 : 1;
            }), 0);
}

TEST(QuavOptions, TextIsReadOnceUntilReloaded) {
  EXPECT_EQ(run_in_child([] {
              setenv("QUAV_OPTIONS", "[dinput:no]", 1);
              quav_options_reload();
              int first = quav_option_bool("dinput", 1);
              setenv("QUAV_OPTIONS", "[dinput:yes]", 1);
              // The fallback is 1 and so is the new setting, so a 0 can come only from the text
              // read earlier.
              int cached = quav_option_bool("dinput", 1);
              quav_options_reload();
              // The fallback is now 0, so a 1 proves that the new text was found.
              int fresh = quav_option_bool("dinput", 0);
              return first == 0 && cached == 0 && fresh == 1 ? 0 : 1;
            }), 0);
}
