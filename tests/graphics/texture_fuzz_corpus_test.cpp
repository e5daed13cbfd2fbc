// Every seed of the texture-file fuzz corpus ("LINK", "ANIM1") through the texture cache, in the suite's GL window.
#include <gtest/gtest.h>

#include "fuzz/texture_file_harness.h"
#include "gl_fixture.h"
#include "support/fuzz_corpus.h"

namespace {

class TextureFuzzCorpus : public gl_test {};

TEST_F(TextureFuzzCorpus, EverySeedRunsThroughTheTextureCache) {
  const int32_t textures = texture_cache.data ? texture_cache.count : 0;
  replay_fuzz_corpus("texture_file", fuzz_texture_file);
  EXPECT_EQ(texture_cache.count, textures);  // every texture a seed made was released again
}

}  // namespace
