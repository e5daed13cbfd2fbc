// Every seed of the model-file fuzz corpus through the reader, so the normal and sanitizer test runs replay them.
#include <gtest/gtest.h>

#include "fuzz/model_file_harness.h"
#include "support/fuzz_corpus.h"

namespace {

TEST(ModelFuzzCorpus, EverySeedRunsThroughTheReader) {
  replay_fuzz_corpus("model_file", fuzz_model_file);
}

}  // namespace
