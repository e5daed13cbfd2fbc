// Every seed of the image fuzz corpora through its reader, so the normal and sanitizer test runs replay them.
#include <gtest/gtest.h>

#include "fuzz/image_png_harness.h"
#include "fuzz/info_file_harness.h"
#include "fuzz/image_pnm_harness.h"
#include "support/fuzz_corpus.h"

namespace {

struct corpus_target {
  const char* corpus;  // folder below fuzz/corpus/
  fuzz_harness run;    // the target's harness
};

const corpus_target targets[] = {
    {"image_pnm", fuzz_image_pnm},
    {"image_png", fuzz_image_png},
    {"info_file", fuzz_info_file},
};

TEST(ImageFuzzCorpus, EverySeedRunsThroughItsReader) {
  for (const corpus_target& t : targets) replay_fuzz_corpus(t.corpus, t.run);
}

}  // namespace
