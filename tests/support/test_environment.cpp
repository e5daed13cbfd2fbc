// Linked into every test program: the environment the tests expect, unless the caller set it already.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/gl_library_keep.h"

namespace {

struct test_environment {
  test_environment() {
    setenv("QUAV_OPTIONS", "[messagebox:no]", 0);  // no box ever waits for a click
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    std::string tmp = std::string(TARVEX_BINARY_DIR) + "/test-tmp";
    std::error_code ec;
    std::filesystem::create_directories(tmp, ec);
    setenv("TARVEX_TEST_TMP", tmp.c_str(), 0);
    gl_library_keep();
  }
};

const test_environment environment_set;

}  // namespace
