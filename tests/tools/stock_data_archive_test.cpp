// The generated stock data as the game finds it: every file read back from the marker archive, the marker and
// stock shape digests the build compiled in, and the generator giving the same bytes every time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/data_folders.h"
#include "base/file_index.h"
#include "base/ripemd160.h"
#include "base/startup_check.h"
#include "base/stream.h"
#include "stock_digests.h"
#include "support/child_process.h"
#include "support/scratch_data.h"

namespace fs = std::filesystem;

namespace {

// Every regular file below a folder, by its name relative to the folder, with its bytes.
std::map<std::string, std::string> folder_files(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file()) files[fs::relative(e.path(), folder).generic_string()] = read_whole_file(e.path());
  return files;
}

// Reads a data file the way the game does: through the search folders, the file index and the archives.
bool game_read(const std::string& name, std::string* bytes) {
  stream* s = file_open(("@" + name).c_str(), "rb");
  if (!s) return false;
  bytes->clear();
  char piece[1024];
  for (uint32_t got; (got = stream_read(s, piece, sizeof piece)) > 0;) bytes->append(piece, got);
  file_close(s);
  return true;
}

std::string hex_digest(const ripemd160_context& c) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t b : c.digest) {
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

// The game's data folders: the build's data folder (nothing but the archive) and a scratch user folder.
class StockArchive : public ::testing::Test {
 protected:
  std::string root;
  void SetUp() override {
    root = scratch_user_enter("StockArchive", TARVEX_DATA_DIR);
  }
  void TearDown() override {
    scratch_data_leave(root);
  }
};

TEST_F(StockArchive, EveryGeneratedFileReadsBackFromTheMarkerArchive) {
  std::map<std::string, std::string> generated = folder_files(TARVEX_STOCK_STAGING);
  ASSERT_GT(generated.size(), 300u);
  // The data folder holds the archive alone, so every file below comes out of it.
  EXPECT_EQ(folder_files(TARVEX_DATA_DIR).count("zzzz.saf"), 1u);
  for (const auto& [name, bytes] : generated) {
    std::string read;
    ASSERT_TRUE(game_read(name, &read)) << name;
    EXPECT_EQ(read, bytes) << name;
  }
  // The track is found as the track list looks for it.
  EXPECT_GE(file_index_find("rabbithill/terrain.hf"), 0);
}

TEST_F(StockArchive, StartUpAcceptsTheArchiveAndRefusesAnAlteredOne) {
  // The compiled-in digest is the one of this build's archive.
  EXPECT_STREQ(marker_archive_digest, STOCK_MARKER_ARCHIVE_DIGEST);
  EXPECT_EQ(run_in_child([] { return startup_data_check(); }), 1);
  // The same archive with one byte of its first MiB changed counts as missing.
  std::string altered = read_whole_file(std::string(TARVEX_DATA_DIR) + "/zzzz.saf");
  ASSERT_GT(altered.size(), 1048576u);
  altered[700000] ^= 1;
  std::string other = root + "/other/";
  fs::create_directories(other);
  {
    FILE* f = std::fopen((other + "zzzz.saf").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(altered.data(), 1, altered.size(), f);
    std::fclose(f);
  }
  setenv("ZV_HOME", other.c_str(), 1);
  search_dirs_forget();
  EXPECT_EQ(run_in_child([] { return startup_data_check(); }), 0);
  // A change after the first MiB is not looked at.
  altered[700000] ^= 1;
  altered[altered.size() - 1] ^= 1;
  {
    FILE* f = std::fopen((other + "zzzz.saf").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(altered.data(), 1, altered.size(), f);
    std::fclose(f);
  }
  EXPECT_EQ(run_in_child([] { return startup_data_check(); }), 1);
}

TEST_F(StockArchive, StockShapesDigestIsTheOneOfTheSevenShapeFilesAsTheGameReadsThem) {
  const char* shapes[] = {"generic_frame.shp", "generic_fork_upper.shp", "generic_fork_lower.shp",
                          "generic_swingarm.shp", "front_wheel.shp", "rear_wheel.shp", "generic_rider.shp"};
  ripemd160_context c;
  ripemd160_init(&c);
  for (const char* name : shapes) {
    std::string bytes;
    ASSERT_TRUE(game_read(name, &bytes)) << name;
    ripemd160_update(&c, bytes.data(), bytes.size());
  }
  ripemd160_final(&c);
  EXPECT_EQ(hex_digest(c), STOCK_SHAPES_DIGEST);
}

TEST(StockGenerator, GivesTheSameBytesEveryRunAndAsTheBuild) {
  std::string root = scratch_dir("stock_generator");
  std::string a = root + "/a", b = root + "/b";
  // A used folder: nothing of what it held stays.
  fs::create_directories(a + "/stale");
  std::FILE* f = std::fopen((a + "/stale/old.png").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  for (const std::string& folder : {a, b})
    ASSERT_EQ(std::system(("'" + std::string(TARVEX_STOCKDATA_TOOL) + "' '" + folder + "'").c_str()), 0);
  EXPECT_FALSE(fs::exists(a + "/stale"));
  std::map<std::string, std::string> first = folder_files(a), second = folder_files(b);
  std::map<std::string, std::string> built = folder_files(TARVEX_STOCK_STAGING);
  ASSERT_EQ(first.size(), built.size());
  ASSERT_EQ(second.size(), built.size());
  for (const auto& [name, bytes] : first) {
    EXPECT_EQ(second[name], bytes) << name;
    EXPECT_EQ(built[name], bytes) << name;
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}

}  // namespace
