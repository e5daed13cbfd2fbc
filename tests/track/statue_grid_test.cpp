// The statue grid: which cell a coordinate falls in, where shaped statues are listed, and the merged query.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "track/statue_grid.h"
#include "track/statues.h"
#include "track_test_fixture.h"

namespace {

class StatueGrid : public track_test {
 protected:
  memory_terrain ground{7, 4.0f};  // 1024 feet a side
  growable_array scratch[2] = {};
  void SetUp() override {
    track_test::SetUp();
    current_terrain = ground.t;
    statues_create();
    statue_grid_create();
    write("test/r1.shp", shape_text({{0, 0, 0, 1}}));
    write("test/r6.shp", shape_text({{0, 0, 0, 6}}));
  }
  void TearDown() override {
    array_free(&scratch[0]);
    array_free(&scratch[1]);
    track_test::TearDown();
  }
  static std::vector<int32_t> indices(const growable_array* list) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < list->count; ++i) out.push_back(array_get<int32_t>(list, i));
    return out;
  }
};

TEST_F(StatueGrid, CellsSpanTheMiddleThreeQuartersOfTheTerrain) {
  const struct {
    float p;
    int32_t cell;
  } cases[] = {{0, 0}, {-50, 0}, {128, 0}, {223.9f, 0}, {224, 1}, {511.9f, 3}, {512, 4}, {799.9f, 6}, {800, 7},
               {896, 7}, {1024, 7}, {5000, 7}, {std::nanf(""), 0}};
  for (const auto& c : cases) EXPECT_EQ(statue_grid_cell(c.p), c.cell) << c.p;
}

TEST_F(StatueGrid, ShapedStatuesAreListedInEveryCellTheyReach) {
  int32_t border = statue_add(512, 0, 512, 0, nullptr, nullptr, "@test/r6.shp");  // cells 3 and 4 both ways
  int32_t inner = statue_add(600, 0, 600, 0, nullptr, nullptr, "@test/r1.shp");   // cell (4, 4) only
  statue_add(300, 0, 300, 0, "@test/none.qm", nullptr, nullptr);                   // no shape: in no cell
  statue_grid_rebuild();
  EXPECT_EQ(indices(&statue_grid[3][3]), std::vector<int32_t>{border});
  EXPECT_EQ(indices(&statue_grid[3][4]), std::vector<int32_t>{border});
  EXPECT_EQ(indices(&statue_grid[4][3]), std::vector<int32_t>{border});
  EXPECT_EQ(indices(&statue_grid[4][4]), (std::vector<int32_t>{border, inner}));
  int listed = 0;
  for (auto& row : statue_grid)
    for (growable_array& cell : row) listed += cell.count;
  EXPECT_EQ(listed, 5);

  // Moved and rebuilt, the inner statue leaves its cell.
  array_get<statue>(&statue_table, inner).x = 100;
  array_get<statue>(&statue_table, inner).z = 100;
  statue_grid_rebuild();
  EXPECT_EQ(indices(&statue_grid[4][4]), std::vector<int32_t>{border});
  EXPECT_EQ(indices(&statue_grid[0][0]), std::vector<int32_t>{inner});
}

TEST_F(StatueGrid, QueryNearARiderMergesCellsWithoutRepeats) {
  int32_t a = statue_add(660, 0, 660, 0, nullptr, nullptr, "@test/r1.shp");  // (5, 5)
  int32_t b = statue_add(512, 0, 512, 0, nullptr, nullptr, "@test/r6.shp");  // (3..4, 3..4)
  int32_t c = statue_add(450, 0, 520, 0, nullptr, nullptr, "@test/r1.shp");  // row 4, column 3
  int32_t d = statue_add(530, 0, 450, 0, nullptr, nullptr, "@test/r1.shp");  // row 3, column 4
  statue_add(100, 0, 100, 0, nullptr, nullptr, "@test/r1.shp");              // far away
  statue_grid_rebuild();

  // On the cell border the four cells around are searched; b, listed in all four, comes once.
  EXPECT_EQ(indices(statue_grid_near(512, 512, STATUE_SEARCH_RANGE, scratch)), (std::vector<int32_t>{b, c, d}));
  // Well inside one cell the query is that cell's own list.
  EXPECT_EQ(statue_grid_near(656, 656, STATUE_SEARCH_RANGE, scratch), &statue_grid[5][5]);
  EXPECT_EQ(indices(statue_grid_near(656, 656, STATUE_SEARCH_RANGE, scratch)), std::vector<int32_t>{a});
  // A rider off the terrain searches the edge cells.
  EXPECT_EQ(statue_grid_near(-300, -300, STATUE_SEARCH_RANGE, scratch), &statue_grid[0][0]);
}

}  // namespace
