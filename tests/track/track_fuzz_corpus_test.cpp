// Every seed of the track readers' fuzz corpus through its reader, so the normal and sanitizer runs replay them.
#include <gtest/gtest.h>

#include "fuzz/track_files_harness.h"
#include "support/fuzz_corpus.h"
#include "track_test_fixture.h"

namespace {

class TrackFuzzCorpus : public track_test {};

TEST_F(TrackFuzzCorpus, EverySeedRunsThroughItsReader) {
  replay_fuzz_corpus("track_files", fuzz_track_files);
}

}  // namespace
