// RIPEMD-160 throughput of the game's digest beside OpenSSL's, over buffer sizes from a packet to an archive.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <vector>

#include "base/ripemd160.h"

namespace {

std::vector<unsigned char> test_data(size_t size) {
  std::vector<unsigned char> data(size);
  // The cast keeps the low byte: 7, 138, then 269 - 256 = 13. As 131 is odd, all 256 values appear
  // before the pattern repeats.
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<unsigned char>(i * 131 + 7);
  return data;
}

void BM_Ripemd160_Game(benchmark::State& state) {
  std::vector<unsigned char> data = test_data(size_t(state.range(0)));
  for (auto _ : state) {
    // Each pass digests a whole message, so setup and padding are timed too; at 64 bytes the
    // padding takes a second 64-byte block.
    ripemd160_context context;
    ripemd160_init(&context);
    ripemd160_update(&context, data.data(), data.size());
    ripemd160_final(&context);
    benchmark::DoNotOptimize(context.digest);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_Ripemd160_OpenSSL(benchmark::State& state) {
  std::vector<unsigned char> data = test_data(size_t(state.range(0)));
  // Fetched once, outside the timed loop, so the provider lookup doesn't count. Null means no
  // loaded provider has the digest, and returning here leaves nothing to free.
  EVP_MD* md = EVP_MD_fetch(nullptr, "RIPEMD160", nullptr);
  if (!md) {
    state.SkipWithError("OpenSSL offers no RIPEMD160 here");
    return;
  }
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  for (auto _ : state) {
    // Initialising again lets one context serve every pass after its final call, without timing an
    // allocation.
    EVP_DigestInit_ex(context, md, nullptr);
    EVP_DigestUpdate(context, data.data(), data.size());
    EVP_DigestFinal_ex(context, digest, &length);
    benchmark::DoNotOptimize(digest);
  }
  EVP_MD_CTX_free(context);
  EVP_MD_free(md);
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

}  // namespace

BENCHMARK(BM_Ripemd160_Game)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_Ripemd160_OpenSSL)->Arg(64)->Arg(4096)->Arg(1 << 20);

BENCHMARK_MAIN();
