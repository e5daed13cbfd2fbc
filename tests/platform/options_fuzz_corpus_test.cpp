// Every seed of the options-string fuzz corpus through the options, so the normal and sanitizer runs replay them.
#include <gtest/gtest.h>

#include "fuzz/options_string_harness.h"
#include "support/fuzz_corpus.h"

TEST(OptionsFuzzCorpus, EverySeedRunsThroughTheOptions) {
  replay_fuzz_corpus("options_string", fuzz_options_string);
  EXPECT_EQ(quav_option_bool("messagebox", 1), 0);  // the program's own options are back
}
