// Every seed of the fuzz corpora through its reader, so the normal (and sanitizer) test runs replay them.
#include <gtest/gtest.h>

#include "fuzz/gzip_member_harness.h"
#include "fuzz/saf_archive_harness.h"
#include "fuzz/scram_file_harness.h"
#include "fuzz/stream_scanf_harness.h"
#include "support/fuzz_corpus.h"

namespace {

struct corpus_target {
  const char* corpus;  // folder below fuzz/corpus/
  fuzz_harness run;    // the target's harness
};

const corpus_target targets[] = {
    {"gzip_member", fuzz_gzip_member},
    {"saf_archive", fuzz_saf_archive},
    {"stream_scanf", fuzz_stream_scanf},
    {"scram_file", fuzz_scram_file},
};

TEST(FuzzCorpus, EverySeedRunsThroughItsReader) {
  for (const corpus_target& t : targets) replay_fuzz_corpus(t.corpus, t.run);
}

}  // namespace
