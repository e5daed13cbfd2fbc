// The lists start-up builds: tracks sorted by their long names, demos with display names, and the stock shape test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/startup_lists.h"
#include "support/scratch_data.h"
#include "track/track_list.h"

namespace {

// Gives each test its own scratch data folder, filled through write. The clean-up sits in
// TearDown, which also runs after a failed ASSERT.
class StartupLists : public testing::Test {
 protected:
  void SetUp() override { scratch_data_enter(&root, &data); }
  void TearDown() override {
    startup_lists_free();
    stock_shapes_ok = 1;  // as a start with the stock shapes leaves it: online play refuses changed shapes
    scratch_data_leave(root);
  }
  void write(const std::string& name, const std::string& bytes) {
    // Joined without a separator, so data has to end with one.
    std::filesystem::path p = data + name;
    std::filesystem::create_directories(p.parent_path());
    // Binary mode keeps "\r\n" as given, and the temporary stream closes at the end of the
    // statement, so the file is complete before a list is built.
    std::ofstream(p, std::ios::binary) << bytes;
  }
  std::string root, data;
};

// Case matters to the order: compared by byte, "Moor" and the row of Q would come before "alpine
// Ridge".
TEST_F(StartupLists, TracksAreSortedByLongNameIgnoringCase) {
  write("zeta/terrain.hf", "7 1 0 1\n");
  write("zeta/desc", "alpine Ridge\r\nsecond line");
  write("moor/terrain.hf.gz", "x");
  write("moor/desc", "Moor\n");
  write("bare/terrain.hf", "x");                  // no "desc": sorts by its folder name
  write("blank/terrain.hf.gz.scram", "x");
  write("blank/desc", "\nnot the first line");   // an empty first line
  write("long/terrain.hf", "x");
  write("long/desc", std::string(1000, 'Q'));      // kept to a bounded length
  // An x in place of the dot: the name must match exactly. The extra file in "zeta" must not add a
  // track either.
  write("notatrack/terrainxhf", "x");
  write("zeta/other.hf", "x");
  ASSERT_EQ(track_list_build(), 5);
  std::vector<std::string> folders, names;
  for (int32_t i = 0; i < track_list.count; ++i) folders.push_back(track_list.folders[i]);
  for (int32_t i = 0; i < track_list.count; ++i) names.push_back(track_list.long_names[i]);
  EXPECT_EQ(folders, (std::vector<std::string>{"blank", "zeta", "bare", "moor", "long"}));
  // An empty first line counts as the name; neither the folder name nor the second line replaces
  // it.
  EXPECT_EQ(names[0], "");
  EXPECT_EQ(names[1], "alpine Ridge");
  EXPECT_EQ(names[2], "bare");
  EXPECT_EQ(names[3], "Moor");
  EXPECT_EQ(names[4], std::string(255, 'Q'));
}

// Three of the five files count: "notes.txt" has the wrong ending and "other" lies outside
// "demos". A display name loses its folders and only the last extension, so "demos/sub/a.b.zvdemo"
// shows as "a.b", while names keeps the path.
TEST_F(StartupLists, DemosKeepIndexOrderAndTheirDisplayNames) {
  write("demos/b race.zvdemo", "x");
  write("demos/sub/a.b.zvdemo", "x");
  write("demos/.zvdemo", "x");
  write("demos/notes.txt", "x");
  write("other/c.zvdemo", "x");
  ASSERT_EQ(demo_list_build(), 3);
  std::vector<std::string> shown;
  for (int32_t i = 0; i < demo_list.count; ++i) shown.push_back(demo_list.display_names[i]);
  EXPECT_EQ(shown, (std::vector<std::string>{"", "b race", "a.b"}));
  EXPECT_STREQ(demo_list.names[1], "demos/b race.zvdemo");
  EXPECT_EQ(demo_list.page, 0);
}

TEST_F(StartupLists, VideoModesBeginWithTheTwoFixedItems) {
  menu_build_video_mode_list();
  // Further modes depend on the machine; with just the two fixed items the loop below does
  // nothing.
  ASSERT_GE(video_mode_count, 2);
  EXPECT_STREQ(video_mode_items[0], "Default Fullscreen");
  EXPECT_STREQ(video_mode_items[1], "Windowed");
  EXPECT_EQ(video_mode_sizes[0].width, 0);
  EXPECT_EQ(video_mode_sizes[1].height, 0);
  for (int32_t i = 2; i < video_mode_count; ++i) {
    EXPECT_EQ(std::to_string(video_mode_sizes[i].width) + "x" + std::to_string(video_mode_sizes[i].height),
              video_mode_items[i]);
  }
}

TEST_F(StartupLists, StockShapesMatchOnlyTheStockFiles) {
  std::string stock = std::string(TARVEX_BINARY_DIR) + "/stockdata/";
  const char* files[] = {"generic_frame.shp", "generic_fork_upper.shp", "generic_fork_lower.shp",
                         "generic_swingarm.shp", "front_wheel.shp", "rear_wheel.shp", "generic_rider.shp"};
  for (const char* f : files) std::filesystem::copy_file(stock + f, data + f);
  check_stock_shapes();
  EXPECT_EQ(stock_shapes_ok, 1);
  // One added space must be enough to make the check fail.
  std::ofstream(data + "rear_wheel.shp", std::ios::app) << " ";
  file_index_forget();
  check_stock_shapes();
  EXPECT_EQ(stock_shapes_ok, 0);
  // The flag is already 0, so this shows that a missing file does not set it back to 1.
  std::filesystem::remove(data + "rear_wheel.shp");
  file_index_forget();
  check_stock_shapes();
  EXPECT_EQ(stock_shapes_ok, 0);
}

}  // namespace
