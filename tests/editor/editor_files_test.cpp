// The editor's files: "edinfo" written and read back (its malformed lines skipped, its numbers bounded), the save
// of every track file reloading into the same tables, a save without edits writing the same bytes, failures
// reported instead of "Saved!", switch points that cannot be cleared, and start-gate statues saved with their slots.
#include <cmath>
#include <string>
#include <vector>

#include "base/stream.h"
#include "editor/editor_files.h"
#include "editor_fixture.h"
#include "fuzz/edinfo_file_harness.h"
#include "support/fuzz_corpus.h"
#include "track/billboards.h"
#include "track/statues.h"
#include "track/timing_gates.h"
#include "track/track_hash.h"

namespace {

using EditorFiles = EditorTest;

// Copies both lap lists back to back, the first lap's steps and then the normal lap's, so that
// index first_lap_steps begins the second list. The copy stays usable after gate_sequence changes.
// A null gate_sequence gives an empty list.
std::vector<int32_t> sequence() {
  return gate_sequence ? std::vector<int32_t>(gate_sequence, gate_sequence + first_lap_steps + normal_lap_steps)
                       : std::vector<int32_t>{};
}

// A gradient held by value, so that a test can keep it while the editor's own arrays change or are
// reloaded. The type is widened to float to sit in one array with distance and height.
struct gradient_copy_record {
  float x0, z0, x1, z1;
  std::vector<std::array<float, 3>> points;  // type, distance, height
};

std::vector<gradient_copy_record> gradients() {
  std::vector<gradient_copy_record> out;
  for (int32_t i = 0; i < editor_state.gradients.count; ++i) {
    const gradient& g = array_get<gradient>(&editor_state.gradients, i);
    gradient_copy_record c = {g.x0, g.z0, g.x1, g.z1, {}};
    // Points and types are parallel arrays. The loop below indexes both by the point count, so
    // unequal counts would pair points with wrong types or read past the end of the types.
    EXPECT_EQ(g.points.count, g.types.count);
    for (int32_t k = 0; k < g.points.count; ++k) {
      const profile_point& p = array_get<profile_point>(&g.points, k);
      c.points.push_back({float(array_get<uint8_t>(&g.types, k)), p.distance, p.height});
    }
    out.push_back(c);
  }
  return out;
}

// The saved tables that a reload must give back, as text.
std::string tables() {
  std::string out;
  char line[256];
  // Billboards below first_editable_billboard are left out of the comparison.
  for (int32_t i = first_editable_billboard; i < billboard_table.count; ++i) {
    const billboard& b = array_get<billboard>(&billboard_table, i);
    std::snprintf(line, sizeof line, "b %.4f %.4f %.4f %.4f %.4f %s %d%d%d\n", b.x, b.height_offset, b.z, b.size,
                  b.aspect, b.picture_name ? b.picture_name : "-", b.colour[0], b.colour[1], b.colour[2]);
    out += line;
  }
  for (int32_t i = 0; i < timing_gate_count; ++i) {
    const timing_gate& g = timing_gate_table[i];
    std::snprintf(line, sizeof line, "g %.4f %.4f %.4f %.4f %.4f %.4f\n", g.position[0], g.position[2],
                  g.direction[0], g.direction[2], g.radius, g.position[1]);
    out += line;
  }
  for (int32_t v : sequence()) out += std::to_string(v) + " ";
  for (int32_t i = 0; i < start_slot_count; ++i) {
    std::snprintf(line, sizeof line, "\ns %.4f %.4f %.4f %.4f", start_slots[i].x, start_slots[i].y,
                  start_slots[i].z, start_slots[i].heading);
    out += line;
  }
  for (int32_t i = 0; i < statue_table.count; ++i) {
    const statue& s = array_get<statue>(&statue_table, i);
    std::snprintf(line, sizeof line, "\nt %.4f %.4f %.4f %.4f %s", s.x, s.height_offset, s.z, s.heading,
                  s.model_name ? s.model_name : "-");
    out += line;
  }
  for (const gradient_copy_record& g : gradients()) {
    // Six decimals, as "edinfo" itself writes them. A gradient without points leaves just this
    // part, so losing one on a reload still changes the text.
    std::snprintf(line, sizeof line, "\nd %.6f %.6f %.6f %.6f", g.x0, g.z0, g.x1, g.z1);
    out += line;
    for (const auto& p : g.points) {
      std::snprintf(line, sizeof line, " [%g %.6f %.6f]", p[0], p[1], p[2]);
      out += line;
    }
  }
  return out;
}

// Needs an empty gradient list, since the points go to index 0. Each fraction used is exact in
// binary, so six decimals in the file bring back the same floats.
void add_test_gradients() {
  editor_gradient_add(10.5f, 20.25f, 300.125f, 40);
  const profile_point points[3] = {{0, 0}, {50.5f, 12.75f}, {120, 3}};
  const uint8_t types[3] = {1, 0, 1};
  // This reference is not used after the next editor_gradient_add, which may grow the list and
  // move its elements.
  gradient& g = array_get<gradient>(&editor_state.gradients, 0);
  for (int k = 0; k < 3; ++k) {
    array_append(&g.points, &points[k]);
    array_append(&g.types, &types[k]);
  }
  editor_gradient_add(5, 5, 5, 5);  // ends together, no points
}

// The names checked for existence and for equal bytes. A file that is saved but not listed here
// goes unchecked by both tests.
const char* const SAVED_FILES[] = {"billboards", "timing_gates", "terrain.hf", "terrain.png", "shading.ppm",
                                   "shadingx2.ppm", "tilemap", "statues", "edinfo"};

TEST_F(EditorFiles, EverySavedFileReloadsIntoTheSameTables) {
  add_test_gradients();
  // Edits of each table: a billboard copied by a click, a gate moved, a switch point cleared, heights raised.
  editor_state.tool = TOOL_BILLBOARDS;
  mouse_at(700, 200);
  tap(menu_keys.cursor_left);
  ASSERT_GE(editor_state.placed_billboard, first_editable_billboard);
  timing_gate_table[0].position[0] += 3.5f;
  // Raises the heights around the cursor, which still stands where the billboard was clicked.
  test_raise_tick();
  // Taken after the last edit and before the save, so the reload is compared with the edited
  // tables and not with the stock ones.
  const std::string before = tables();
  EXPECT_EQ(type('s'), 1);
  EXPECT_STREQ(editor_state.status, "Saved!");
  for (const char* f : SAVED_FILES) EXPECT_TRUE(std::filesystem::is_regular_file(track_folder + f)) << f;
  for (const auto& entry : std::filesystem::directory_iterator(track_folder))
    EXPECT_EQ(entry.path().string().find("~save~"), std::string::npos) << entry.path();  // no temporaries left
  // Read after the save, so the reload is compared with the height as the save left it.
  const float raised = terrain_instance.heights[100];
  ASSERT_EQ(reload(), 1);
  EXPECT_TRUE(tables() == before);  // (the tables are too long to print)
  EXPECT_NEAR(terrain_instance.heights[100], raised, 0.01f);
  ASSERT_EQ(editor_state.gradients.count, 2);
  EXPECT_EQ(array_get<gradient>(&editor_state.gradients, 1).points.count, 0);
}

// Compares one save with another made after a reload, not with the stock files, whose formatting
// may differ from what the editor writes.
TEST_F(EditorFiles, ASaveWithoutEditsWritesTheSameBytes) {
  add_test_gradients();
  ASSERT_EQ(editor_save(), 1);
  std::vector<std::string> first;
  for (const char* f : SAVED_FILES) first.push_back(saved(f));
  ASSERT_EQ(reload(), 1);
  // track_hash is a global that loading sets, so the value belonging to the first save is copied
  // before the next reload.
  uint8_t hash[sizeof track_hash];
  std::memcpy(hash, track_hash, sizeof hash);
  type('s');
  EXPECT_STREQ(editor_state.status, "Saved!");
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(saved(SAVED_FILES[i]), first[i]) << SAVED_FILES[i];
  ASSERT_EQ(reload(), 1);
  EXPECT_EQ(std::memcmp(hash, track_hash, sizeof hash), 0);
}

TEST_F(EditorFiles, AFailedWriteIsReportedAndTheOthersStillRun) {
  // A folder where "edinfo" belongs: its temporary cannot replace it.
  std::filesystem::create_directories(track_folder + "edinfo");
  type('s');
  EXPECT_STREQ(editor_state.status, "Save failed!");
  EXPECT_TRUE(std::filesystem::is_regular_file(track_folder + "statues"));
  EXPECT_TRUE(std::filesystem::is_directory(track_folder + "edinfo"));
  std::filesystem::create_directories(track_folder + "track.pov");
  type('p');
  EXPECT_STREQ(editor_state.status, "Pov failed!");
  // Removes the empty folder, so the same key now succeeds and the failure is shown not to stick.
  std::filesystem::remove(track_folder + "track.pov");
  type('p');
  EXPECT_STREQ(editor_state.status, "Pov!");
}

// Two gradients must remain: 1 2 3 4 with points at distances 0, 10 and 20, and 7 8 9 10 with the
// single point (0, -2).
TEST_F(EditorFiles, EdinfoSkipsMalformedLinesAndBoundsWhatItReads) {
  std::string text =
      "add_gradient 1 2 3 4\n"
      "add_point 1 0 5\n"
      "add_point 2 10 6\n"          // a type other than 1 is a Line
      "add_point 0 5 6\n"           // before the last point: the profile stays ordered
      "add_gradientX 1 2 3 4\n"     // the word runs on
      "add_gradient 1 2 3\n"        // three numbers
      "add_point 0 20 7\n"          // goes to the first gradient
      "  add_gradient   7 8 9 10  \n"
      "add_point 1 nan 1\n"
      "add_point 1 1e30 1\n"
      "add_gradient inf 0 0 0\n"
      "nonsense\n"
      "add_point 1 0 -2\n";
  text += "add_gradient " + std::string(1200, '1') + " 0 0 0\n";  // longer than a line: read in pieces
  write_file_bytes(track_folder + "edinfo", text);
  ASSERT_EQ(reload(), 1);
  const std::vector<gradient_copy_record> g = gradients();
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0].x0, 1);
  EXPECT_EQ(g[0].z1, 4);
  ASSERT_EQ(g[0].points.size(), 3u);
  EXPECT_EQ(g[0].points[0][0], 1);
  EXPECT_EQ(g[0].points[1][0], 0);
  // Distance 20 in third place shows two things: the point at 5 was dropped, and the rejected
  // add_gradient lines did not take over the points that follow them.
  EXPECT_EQ(g[0].points[2][1], 20);
  EXPECT_EQ(g[1].x0, 7);
  ASSERT_EQ(g[1].points.size(), 1u);
  // Negative heights are kept. Distance 0 is still in order here because the nan and 1e30 lines
  // left no point before it.
  EXPECT_EQ(g[1].points[0][2], -2);

  // Counts are bounded too: gradients and points beyond the limits are not read.
  std::string many;
  for (int i = 0; i < EDINFO_MAX_GRADIENTS + 10; ++i) many += "add_gradient 0 0 1 1\n";
  // The surplus gradients are refused, so these points go to the last one kept. Their distances
  // rise by 1, so only the count limit can drop any, not the ordering rule.
  for (int i = 0; i < EDINFO_MAX_POINTS + 10; ++i) many += "add_point 0 " + std::to_string(i) + " 0\n";
  write_file_bytes(track_folder + "edinfo", many);
  ASSERT_EQ(reload(), 1);
  ASSERT_EQ(editor_state.gradients.count, EDINFO_MAX_GRADIENTS);
  EXPECT_EQ(array_get<gradient>(&editor_state.gradients, EDINFO_MAX_GRADIENTS - 1).points.count, EDINFO_MAX_POINTS);
}

TEST_F(EditorFiles, EdinfoWritesEachGradientWithItsPoints) {
  add_test_gradients();
  ASSERT_EQ(edinfo_save(), 1);
  EXPECT_EQ(saved("edinfo"),
            "add_gradient 10.500000 20.250000 300.125000 40.000000\n"
            "add_point 1 0.000000 0.000000\n"
            "add_point 0 50.500000 12.750000\n"
            "add_point 1 120.000000 3.000000\n"
            "add_gradient 5.000000 5.000000 5.000000 5.000000\n");
}

TEST_F(EditorFiles, SwitchPointsAreSetAndClearedButNeverAllOfALap) {
  ASSERT_GT(first_lap_steps, 0);
  editor_state.tool = TOOL_TIMING_GATE;
  // The panel's widgets get their rectangles from a drawn frame, and press aims at those.
  draw();
  // The hover test has to run between moving the mouse and the key, since it sets hovered_widget.
  // A failed ASSERT here leaves only the lambda, so the click is not sent but the test goes on.
  auto press = [&](int32_t widget) {
    mouse_on_widget(widget);
    editor_hover_test();
    ASSERT_EQ(editor_state.hovered_widget, widget);
    editor_key(menu_keys.cursor_left, 1);
    editor_key(menu_keys.cursor_left, 0);
  };
  // Clear every gate but the last switch point of each lap list: the last clear of a lap is refused.
  const std::vector<int32_t> loaded = sequence();
  for (int32_t gate = 0; gate < timing_gate_count; ++gate) {
    editor_state.selected_gate = gate;
    press(PANEL_CLEAR_SWITCH);
  }
  const std::vector<int32_t> after = sequence();
  for (int lap = 0; lap < 2; ++lap) {
    // Lap 0 covers [0, first_lap_steps) and lap 1 the normal_lap_steps entries after it.
    const int32_t start = lap ? first_lap_steps : 0, count = lap ? normal_lap_steps : first_lap_steps;
    int plain = 0;
    // An entry below AI_SWITCH_OFFSET is a switch point; a cleared one is at or above it.
    for (int32_t i = start; i < start + count; ++i) plain += after[size_t(i)] < AI_SWITCH_OFFSET;
    EXPECT_GE(plain, 1) << "lap list " << lap;
  }
  EXPECT_STREQ(editor_state.status, "A lap needs a switch point!");
  // Setting them again gives back the loaded lists where they were plain.
  for (int32_t gate = 0; gate < timing_gate_count; ++gate) {
    editor_state.selected_gate = gate;
    press(PANEL_SET_SWITCH);
  }
  // The remainder gives the gate whether or not the entry is cleared: 3 and AI_SWITCH_OFFSET + 3
  // both give 3. It is taken on both sides because the loaded lists may already hold cleared
  // entries.
  for (size_t i = 0; i < loaded.size(); ++i) EXPECT_EQ(sequence()[i] % AI_SWITCH_OFFSET, loaded[i] % AI_SWITCH_OFFSET);
  for (int32_t v : sequence()) EXPECT_LT(v, AI_SWITCH_OFFSET);
}

TEST_F(EditorFiles, MovedStartGateStatuesAreSavedWithTheirSlots) {
  ASSERT_GT(start_slot_count, 0);
  ASSERT_GE(start_slots[0].statue, 0);
  statue& s = array_get<statue>(&statue_table, start_slots[0].statue);
  s.x += 7;
  s.z -= 2;
  s.heading = 0.5f;
  // Kept as values because s refers into statue_table, which the reload fills again.
  const float x = s.x, z = s.z;
  ASSERT_EQ(editor_save(), 1);
  ASSERT_EQ(reload(), 1);
  // The index is read from the slot again, as the statue may have another place in the table after
  // loading.
  const statue& back = array_get<statue>(&statue_table, start_slots[0].statue);
  EXPECT_NEAR(back.x, x, 1e-3);
  EXPECT_NEAR(back.z, z, 1e-3);
  EXPECT_NEAR(back.heading, 0.5f, 1e-5);
}

// A tile is plain when bits 16-23 and bits 8-15 of its code both equal its own index, as 0x030300
// does for tile 3. Counting stops at the first that is not, so 5 leading plain tiles give a
// maximum of 4, and none gives 0 rather than -1.
TEST_F(EditorFiles, TileMaximumIsTheLastLeadingPlainTile) {
  int32_t plain = 0;
  // The count is tested first, so no code past the table's end is read.
  while (plain < terrain_instance.tile_count && ((terrain_instance.tile_codes[plain] >> 16) & 0xff) == plain &&
         ((terrain_instance.tile_codes[plain] >> 8) & 0xff) == plain)
    ++plain;
  EXPECT_DOUBLE_EQ(editor_widgets.tile.maximum, plain > 0 ? plain - 1 : 0);
  EXPECT_LE(editor_widgets.tile.value, editor_widgets.tile.maximum);
}

}  // namespace

TEST(EdinfoFileFuzz, SeedsReplay) { replay_fuzz_corpus("edinfo_file", fuzz_edinfo_file); }
