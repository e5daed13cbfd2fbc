// Engine sound descriptions: the built-in sets and their pipe bands, ".braap" lines, which description a bike gets,
// and "SOUNDTABLE" files with their sample files and messages.
#include <functional>

#include "base/math_constants.h"
#include "fuzz/engine_sound_files_harness.h"
#include "support/fuzz_corpus.h"
#include "engine_sound_fixture.h"

namespace {

TEST(EngineSoundBuiltins, PipeBandsSpreadTheReflectionFromLengthDownByTheSpread) {
  // 32768 - trunc(2 L / 1140.63 * 44100) for band lengths L = length - (k + (k/15)^2) min(length, spread) / 16.
  const struct {
    // The first band, k = 0, keeps the full length; at k = 15 the factor is 15 + 1 = 16
    // sixteenths, so the whole spread comes off. A shorter band reflects sooner, hence a larger
    // number: the four-stroke goes from 32768 - 386 to 32768 - 315. The total gain is shared
    // evenly among the 16 bands.
    engine_sound_builtin set;
    int32_t band, delay;
    float gain;
  } cases[] = {
      {ENGINE_SOUND_FOUR_STROKE, 0, 32382, -0.85f / 16}, {ENGINE_SOUND_FOUR_STROKE, 1, 32386, -0.85f / 16},
      {ENGINE_SOUND_FOUR_STROKE, 7, 32414, -0.85f / 16}, {ENGINE_SOUND_FOUR_STROKE, 15, 32453, -0.85f / 16},
      {ENGINE_SOUND_TWO_STROKE, 0, 32633, -0.75f / 16},  {ENGINE_SOUND_TWO_STROKE, 8, 32645, -0.75f / 16},
      {ENGINE_SOUND_TWO_STROKE, 15, 32656, -0.75f / 16}, {ENGINE_SOUND_FIFTY, 0, 32633, -0.75f / 16},
      {ENGINE_SOUND_FIFTY, 15, 32656, -0.75f / 16},
  };
  for (const auto& c : cases) {
    const engine_sound_params* p = engine_sound_builtin_set(c.set);
    EXPECT_EQ(p->pipe_delay[c.band], c.delay) << c.set << " band " << c.band;
    EXPECT_FLOAT_EQ(p->pipe_gain[c.band], c.gain) << c.set << " band " << c.band;
  }
  const engine_sound_params* four = engine_sound_builtin_set(ENGINE_SOUND_FOUR_STROKE);
  const engine_sound_params* two = engine_sound_builtin_set(ENGINE_SOUND_TWO_STROKE);
  const engine_sound_params* fifty = engine_sound_builtin_set(ENGINE_SOUND_FIFTY);
  EXPECT_STREQ(four->table->name, "default_four_stroke");
  EXPECT_STREQ(two->table->name, "default_two_stroke");
  // Compares pointers: the 50 cc set shares the two-stroke's table and differs in its torque
  // figures.
  EXPECT_EQ(fifty->table, two->table);
  EXPECT_EQ(four->cycles_per_revolution, 0.5f);
  EXPECT_EQ(two->cycles_per_revolution, 1.0f);
  EXPECT_EQ(four->hightorque, 2.5f);
  EXPECT_EQ(two->lowtorque, -3.5f);
  EXPECT_EQ(fifty->hightorque, 1.5f);
  for (const engine_sound_params* p : {four, two, fifty}) {
    EXPECT_EQ(p->minrpm, 1000);
    EXPECT_EQ(p->bias_count, 1);
    EXPECT_EQ(p->bias[0], 0);
    EXPECT_EQ(p->scale_count, 1);
    EXPECT_EQ(p->scale[0], 1);
    // The counts must hold before the loops below index the cells, so these two stop the test.
    ASSERT_EQ(p->table->rows, 1);
    ASSERT_EQ(p->table->columns, 2);
    for (int c = 0; c < 2; ++c) {
      EXPECT_EQ(p->table->cells[c].sample_count, WAVEFORM_POINTS);
      EXPECT_EQ(p->table->cells[c].period, 1);
      EXPECT_EQ(p->table->cells[c].column_key, float(c));
      EXPECT_EQ(p->table->cells[c].remap_count, 0);
    }
    // The quiet waveform is a quarter of the loud one.
    for (int i = 0; i < WAVEFORM_POINTS; i += 97)
      EXPECT_FLOAT_EQ(p->table->cells[0].samples[i], 0.25f * p->table->cells[1].samples[i]);
  }
  // Four-stroke loud waveform at x = 0: (|sin 0.5246| - 0.5) / 2; two-stroke is silent past the first quarter.
  EXPECT_NEAR(four->table->cells[1].samples[0], (std::sin(0.5246) - 0.5) * 0.5, 1e-6);
  // Point 64 is near the first crest: 8 pi * 64 / 1023 is about 1.572, so the sine is almost 1 and
  // the fade 1 - 4 * 64 / 1023 leaves about 0.75. Point 300 lies at 0.29 of the cycle, past the
  // quarter where the fade reaches zero.
  EXPECT_NEAR(two->table->cells[1].samples[64], std::sin(8 * PI * 64 / 1023.0) * (1 - 4 * 64 / 1023.0), 1e-6);
  EXPECT_EQ(two->table->cells[1].samples[300], 0.0f);
}

TEST(EngineSoundBuiltins, PipeBandsAreClampedAndHeldWithinTheHistory) {
  // A copy by value, so that the pipe edits below do not reach the built-in set the other tests
  // read.
  engine_sound_params p = *engine_sound_builtin_set(ENGINE_SOUND_FOUR_STROKE);
  engine_sound_set_pipe(&p, 2, 1, -0.5f, 12, 3);  // last below first: only band 12
  // Bands are counted from the first of the range, so a lone band gets the full length whatever
  // the spread: 2 * 2 / 1140.63 * 44100 = 154.65, cut to 154, giving 32614.
  EXPECT_EQ(p.pipe_delay[12], 32768 - int(2 * 2 / 1140.63 * 44100));
  EXPECT_FLOAT_EQ(p.pipe_gain[12], -0.5f);
  EXPECT_EQ(p.pipe_delay[11], 32433);  // untouched four-stroke bands
  EXPECT_EQ(p.pipe_delay[13], 32443);
  // A length of a million would reach some 77 million samples back, far beyond the 32768 held, so
  // the delay stops at 1. The band range -5 to 40 is cut to the bands that exist.
  engine_sound_set_pipe(&p, 1e6f, 0, 1, -5, 40);  // a pipe longer than the history reaches
  for (int b = 0; b < PIPE_BANDS; ++b) EXPECT_EQ(p.pipe_delay[b], 1) << b;
  engine_sound_set_pipe(&p, -3, 0, 1, 0, 15);  // and one of negative length
  for (int b = 0; b < PIPE_BANDS; ++b) EXPECT_EQ(p.pipe_delay[b], 32767) << b;
  // NaN fails each ordered comparison and has no defined conversion to an integer, so it needs to
  // be caught before the delay is worked out. It ends at the same limit as a negative length.
  engine_sound_set_pipe(&p, std::nanf(""), 0, 1, 0, 15);
  for (int b = 0; b < PIPE_BANDS; ++b) EXPECT_EQ(p.pipe_delay[b], 32767) << b;
}

class EngineSoundDescriptionTest : public engine_sound_test {};

TEST_F(EngineSoundDescriptionTest, LinesChangeTheSetAndLeaveTheRest) {
  const struct {
    const char* text;
    // Receives the four-stroke set as changed by the text, so a field the text does not mention
    // still has its four-stroke value, the pipe gains excepted.
    std::function<void(const engine_sound_params&)> check;
  } cases[] = {
      {"pipe 3\n",
       [](const engine_sound_params& p) {
         // 2 * 3 / 1140.63 * 44100 = 231.98 is truncated to 231, and 32768 - 231 = 32537. With the
         // length alone given, spread, gain and band range come from defaults.
         EXPECT_EQ(p.pipe_delay[0], 32537);
         EXPECT_EQ(p.pipe_delay[15], 32608);
         for (float g : p.pipe_gain) EXPECT_FLOAT_EQ(g, -0.85f / 16);
       }},
      {"pipe 2 1 -0.5 4 4\n",
       [](const engine_sound_params& p) {
         // The words after pipe are length, spread, gain, first band and last band. The gain is
         // divided by the number of bands in the range, so one band carries all of -0.5.
         EXPECT_EQ(p.pipe_delay[4], 32768 - 154);
         for (int b = 0; b < PIPE_BANDS; ++b) EXPECT_FLOAT_EQ(p.pipe_gain[b], b == 4 ? -0.5f : 0.0f) << b;
       }},
      {"pipe 2 1 -0.5 12 3\n",
       [](const engine_sound_params& p) {
         for (int b = 0; b < PIPE_BANDS; ++b) EXPECT_FLOAT_EQ(p.pipe_gain[b], b == 12 ? -0.5f : 0.0f) << b;
       }},
      {"minrpm 1500\n", [](const engine_sound_params& p) {
         EXPECT_EQ(p.minrpm, 1500);
         for (float g : p.pipe_gain) EXPECT_EQ(g, 0.0f);  // a description clears the pipe first
       }},
      {"lowtorque -4 # closed\nhightorque 30\n",
       [](const engine_sound_params& p) {
         EXPECT_EQ(p.lowtorque, -4);
         EXPECT_EQ(p.hightorque, 30);
       }},
      {" minrpm 5\n#minrpm 6\npipe\n", [](const engine_sound_params& p) {
         EXPECT_EQ(p.minrpm, 1000);  // indented, commented out; a pipe line without a length
         for (float g : p.pipe_gain) EXPECT_EQ(g, 0.0f);
       }},
      {"bias\n", [](const engine_sound_params& p) {
         // A bias line without numbers leaves the single default step of 0, so the list is never
         // empty here.
         EXPECT_EQ(p.bias_count, 1);
         EXPECT_EQ(p.bias[0], 0);
       }},
      {"  bias 1 2 x 3\n", [](const engine_sound_params& p) {
         // Leading blanks are accepted before bias and scale, unlike before minrpm. Reading stops
         // at the first word that is no number, so the 3 after x is dropped.
         ASSERT_EQ(p.bias_count, 2);
         EXPECT_EQ(p.bias[0], 1);
         EXPECT_EQ(p.bias[1], 2);
       }},
      {"biased 5\nscale# none\n", [](const engine_sound_params& p) {
         EXPECT_EQ(p.bias_count, 1);  // "biased" is no bias line
         // The # cuts the line right after the word, so scale has no values and its default of 1
         // remains.
         EXPECT_EQ(p.scale_count, 1);
         EXPECT_EQ(p.scale[0], 1);
       }},
      {"\tscale 0.5 1.5 1 # uneven\n", [](const engine_sound_params& p) {
         ASSERT_EQ(p.scale_count, 3);
         EXPECT_EQ(p.scale[1], 1.5f);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    c.check(described(c.text));
  }
  std::string many = "bias";
  // Writes 150 values, more than the list holds; the surplus is dropped and the first ones keep
  // their places.
  for (int i = 0; i < 150; ++i) many += " " + std::to_string(i);
  engine_sound_params p = described(many + "\n");
  EXPECT_EQ(p.bias_count, ENGINE_SOUND_STEPS);
  EXPECT_EQ(p.bias[99], 99);
  // Only the first 1024 characters of a line count; the rest is no line of its own.
  p = described("scale 2" + std::string(1100, ' ') + "\nminrpm 7\n" + std::string(1030, ' ') + "minrpm 8\n");
  EXPECT_EQ(p.scale[0], 2);
  EXPECT_EQ(p.minrpm, 7);
}

TEST_F(EngineSoundDescriptionTest, SoundtableLinesLoadReuseOrKeepTheTable) {
  put("s.s16", s16_bytes({1000, -1000, 2000}));
  // The numbers are one row, one column, the row key 0, the column key 0, then the only cell: an
  // empty remap list closed by -1, period 1 and the sample file.
  put("t.table", "SOUNDTABLE 1 1 0 0 -1 1 @s.s16\n");
  engine_sound_params p = described("soundtable   @t.table  \n");
  ASSERT_STREQ(p.table->name, "@t.table");
  EXPECT_EQ(p.table->cells[0].sample_count, 3);
  const sound_table* first = p.table;
  p = described("soundtable @t.table\n");
  // The same pointer, not an equal table: tables are kept by name and shared between sounds, so
  // changing one through a set would change it for the others.
  EXPECT_EQ(p.table, first);  // loaded once
  // Created after the good loads, so that it collects the messages of the missing file only.
  message_watch watch;
  p = described("soundtable @missing.table\n");
  // A failed load leaves the table the set already had, so there is still a waveform to play.
  EXPECT_STREQ(p.table->name, "default_four_stroke");
  EXPECT_EQ(watch.lines(), std::vector<std::string>{"Error reading '@missing.table'"});
}

// Which description engine_sound_setup reads: each candidate file sets its own minrpm.
TEST_F(EngineSoundDescriptionTest, GraphicsNamesTryShorterNamesThenTheClassDefault) {
  const struct {
    // The extension goes first, then one "-" part at a time from the end of the base name:
    // gfx-red-2, gfx-red, gfx. The first file found wins, and the folder part is never shortened,
    // so bikes.braap is not tried.
    const char* graphics;
    std::vector<const char*> files;
    float minrpm;  // 1000: none was read
  } cases[] = {
      {"@bikes/gfx-red-2.png", {"bikes/gfx-red-2.braap", "bikes/gfx-red.braap", "bikes/gfx.braap"}, 1},
      {"@bikes/gfx-red-2.png", {"bikes/gfx-red.braap", "bikes/gfx.braap"}, 2},
      {"@bikes/gfx-red-2.png", {"bikes/gfx.braap"}, 3},
      {"@bikes/gfx-red-2.png", {"gfx.braap", "bikes.braap"}, 1000},
      {"@bikes/gfx-red", {"bikes/gfx-red.braap"}, 2},  // no "." in the base name: ".braap" is added
      {"@bi-kes.v2/gfx", {"bi-kes.v2/gfx.braap"}, 4},
      {"@bi-kes.v2/gfx", {"bi.braap", "bi-kes.braap"}, 1000},  // no "-" past the folder
      {"@gfx-red.png", {"gfx.braap"}, 5},
      // Names from outside the data folders are not used.
      {"@../data/gfx.png", {"gfx.braap"}, 1000},
      {"gfx.png", {"gfx.braap"}, 1000},
  };
  // A different minrpm in each file makes the result name the file that was read; 1000 is the
  // built-in value and so stands for none.
  const std::pair<const char*, float> minrpm_of[] = {
      {"bikes/gfx-red-2.braap", 1}, {"bikes/gfx-red.braap", 2}, {"bikes/gfx.braap", 3}, {"bi-kes.v2/gfx.braap", 4},
      {"gfx.braap", 5},             {"bikes.braap", 6},          {"bi.braap", 7},        {"bi-kes.braap", 8}};
  for (const auto& c : cases) {
    // Starts each case in a new data folder; a file left from the case before could otherwise be
    // found first and hide a wrong search order.
    scratch_data_leave(root);
    scratch_data_enter(&root, &data);
    for (const char* f : c.files)
      for (const auto& [name, rpm] : minrpm_of)
        if (std::string(name) == f) put(f, "minrpm " + std::to_string(rpm) + "\n");
    engine_sound_ptr es = make_engine_sound();
    engine_sound_setup(es.get(), nullptr, c.graphics);
    EXPECT_EQ(es->params.minrpm, c.minrpm) << c.graphics << " with " << c.files.front();
    EXPECT_EQ(es->handle, nullptr);  // no audio output
  }
}

TEST_F(EngineSoundDescriptionTest, EachClassGetsItsSetAndItsDefaultDescription) {
  // The default description is named after the class, so 250f serves the four-stroke 250 and
  // leaves the two-stroke 250sx alone.
  put("default250f.braap", "minrpm 1250\n");
  put("default125.braap", "hightorque 9\n");
  const struct {
    const char* bike;
    float cycles, hightorque, minrpm;
  } cases[] = {
      {"crf450(2013)", 0.5f, 2.5f, 1000},   // four-stroke, no default file
      {"crf250(2013)", 0.5f, 2.5f, 1250},   // "250f": four-stroke changed by its default
      {"250sx(2012)", 1.0f, 3.5f, 1000},    // two-stroke
      {"cr125", 1.0f, 9.0f, 1000},          // two-stroke changed by its default
      {"rs50cr", 1.0f, 1.5f, 1000},         // 50 cc
  };
  for (const auto& c : cases) {
    scene_bike_ptr bike = make_bike(c.bike);
    ASSERT_NE(bike, nullptr) << c.bike;
    engine_sound_ptr es = make_engine_sound();
    engine_sound_setup(es.get(), bike.get(), nullptr);
    EXPECT_EQ(es->params.cycles_per_revolution, c.cycles) << c.bike;
    EXPECT_EQ(es->params.hightorque, c.hightorque) << c.bike;
    EXPECT_EQ(es->params.minrpm, c.minrpm) << c.bike;
    // Among these bikes only the crf250 reads this file. Reading any description clears the pipe,
    // even one that sets nothing but minrpm, so its built-in bands are gone.
    if (c.minrpm == 1250) {
      EXPECT_EQ(es->params.pipe_gain[0], 0.0f);  // cleared by the description
    }
  }
  // A ghost's graphics name with no description of its own, nor of its shorter names, ends at the class default.
  scene_bike_ptr bike = make_bike("crf250(2013)");
  engine_sound_ptr es = make_engine_sound();
  engine_sound_setup(es.get(), bike.get(), "@bikes/gfx-red-2.png");
  EXPECT_EQ(es->params.minrpm, 1250);
  // Runs setup a second time on the same object: with neither bike nor graphics name it must fall
  // back to the plain four-stroke set and drop the 1250 of the call above.
  engine_sound_setup(es.get(), nullptr, nullptr);
  EXPECT_EQ(es->params.cycles_per_revolution, 0.5f);
  EXPECT_EQ(es->level, 1);
  EXPECT_EQ(es->write_position, 11025);
  EXPECT_EQ(es->previous_rpm, 1000);
  EXPECT_EQ(es->cycle_frequency, 10);
  // Each oscillator starts on real samples from the first cell but at amplitude 0, so the pointers
  // are valid from the start while nothing is heard.
  for (const engine_oscillator& o : es->oscillators) {
    EXPECT_EQ(o.samples, es->params.table->cells[0].samples);
    EXPECT_EQ(o.amplitude, 0);
  }
}

// A 2x2 table: rows 2000 and 8000 rpm, columns load 0 and 1; and the same with one fault each.
TEST_F(EngineSoundDescriptionTest, SoundTablesAndTheirFaults) {
  put("a.s16", s16_bytes({16384, -16384, 0, 32767, -32768, 8}) + "\x01");  // the odd last byte is no sample
  put("b.s16", s16_bytes({100, 200, 300, 400}));
  put("empty.s16", "");
  put("half.s16", "\x05");
  // After the counts come the row keys, the column keys, and then the cells row by row. A cell is
  // its remap entries, a closing -1, the period and the sample file.
  const char* good =
      "SOUNDTABLE 2 2\n2000 8000\n0 1\n"
      "0 1 -1 2 @a.s16\n"
      "-2 -1 3 @b.s16\n"
      "-1 1.9 @a.s16\n"
      "7 -1 4 @b.s16\n";
  put("good.table", good);
  message_watch watch;
  const sound_table* t = sound_table_load("@good.table");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(watch.lines().empty());
  ASSERT_EQ(t->rows, 2);
  ASSERT_EQ(t->columns, 2);
  const sound_table_cell* c = t->cells;
  // The file has 13 bytes, which make six 16-bit samples with one byte left over.
  EXPECT_EQ(c[0].sample_count, 6);
  // Samples are divided by 32768: 16384 becomes 0.5 and -32768 becomes exactly -1.
  EXPECT_FLOAT_EQ(c[0].samples[0], 0.5f);
  EXPECT_FLOAT_EQ(c[0].samples[1], -0.5f);
  EXPECT_FLOAT_EQ(c[0].samples[4], -1.0f);
  EXPECT_EQ(c[0].period, 2);
  ASSERT_EQ(c[0].remap_count, 2);
  EXPECT_EQ(c[0].remap[1], 1);
  ASSERT_EQ(c[1].remap_count, 1);
  // Only -1 closes the list. The entry -2 is read as unsigned, 4294967294, and reduced by the
  // period 3 to 2, so that a remap entry stays below the period.
  EXPECT_EQ(c[1].remap[0], 2);  // (2^32 - 2) mod 3
  EXPECT_EQ(c[2].remap_count, 0);
  // A cell without remap entries has a null pointer, so remap_count must be looked at before remap
  // is read.
  EXPECT_EQ(c[2].remap, nullptr);
  EXPECT_EQ(c[2].period, 1);  // truncated
  EXPECT_EQ(c[2].samples, c[0].samples);  // one copy of each sample file
  // The same reduction for an ordinary number: 7 mod 4 = 3.
  EXPECT_EQ(c[3].remap[0], 3);
  // Cells lie row by row, at index row * columns + column, so the load changes fastest and the rpm
  // moves on after each pair.
  const float keys[4][2] = {{2000, 0}, {2000, 1}, {8000, 0}, {8000, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(c[i].row_key, keys[i][0]) << i;
    EXPECT_EQ(c[i].column_key, keys[i][1]) << i;
  }
  EXPECT_EQ(sound_table_load("@good.table"), t);

  // Three sound cells in front put the fault of a case that uses them in the last cell, which its
  // message must call (1, 1).
  const std::string cells = "0 1 -1 2 @a.s16\n-2 -1 3 @b.s16\n-1 1.9 @a.s16\n";
  const struct {
    const char* file;
    std::string text;
    // A fault in the counts or keys gives one line naming the table. A fault in a cell gives its
    // own line first, with row and column, then the table's. A period of 0.5 truncates to 0 and is
    // refused, and a one-byte sample file counts as empty.
    std::vector<std::string> messages;
  } bad[] = {
      {"header.table", "SOUNDTAB 2 2\n", {"Error reading '@header.table'"}},
      {"rows0.table", "SOUNDTABLE 0 2\n0 1\n", {"Error reading '@rows0.table'"}},
      {"rows65.table", "SOUNDTABLE 65 1\n", {"Error reading '@rows65.table'"}},
      {"cols65.table", "SOUNDTABLE 1 65\n", {"Error reading '@cols65.table'"}},
      {"keys.table", "SOUNDTABLE 2 2\n2000 8000\n0\n", {"Error reading '@keys.table'"}},
      {"remap.table", "SOUNDTABLE 2 2\n2000 8000\n0 1\n" + cells + "7 x -1 4 @b.s16\n",
       {"(1, 1) Bad remap entry", "Error reading '@remap.table'"}},
      {"noname.table", "SOUNDTABLE 2 2\n2000 8000\n0 1\n0 -1 2\n", {"(0, 0) Error reading ''",
                                                                    "Error reading '@noname.table'"}},
      {"period.table", "SOUNDTABLE 2 2\n2000 8000\n0 1\n0 -1 0.5 @a.s16\n",
       {"(0, 0) Error reading '@a.s16'", "Error reading '@period.table'"}},
      {"missing.table", "SOUNDTABLE 2 2\n2000 8000\n0 1\n" + cells + "-1 1 @nothing.s16\n",
       {"(1, 1) Error reading '@nothing.s16'", "Error reading '@missing.table'"}},
      {"empty.table", "SOUNDTABLE 1 2\n2000\n0 1\n-1 1 @b.s16 -1 1 @empty.s16\n",
       {"(0, 1) Error reading '@empty.s16'", "Error reading '@empty.table'"}},
      {"half.table", "SOUNDTABLE 1 1\n2000\n0\n-1 1 @half.s16\n",
       {"(0, 0) Error reading '@half.s16'", "Error reading '@half.table'"}},
  };
  for (const auto& b : bad) {
    put(b.file, b.text);
    // A new watch for each case, so the list compared holds the lines of this load and none from
    // the case before.
    message_watch bad_watch;
    std::string name = std::string("@") + b.file;
    EXPECT_EQ(sound_table_load(name.c_str()), nullptr) << b.file;
    EXPECT_EQ(bad_watch.lines(), b.messages) << b.file;
  }
  // A bad table is not kept: once mended, the next request reads it.
  put("remap.table", std::string(good));
  EXPECT_NE(sound_table_load("@remap.table"), nullptr);
}

// The fuzz target's seeds, with the two sample files its data folder holds.
TEST_F(EngineSoundDescriptionTest, FuzzCorpusReplays) {
  // The length is given because the bytes contain zeros: built from the bare literal, the string
  // would end at the first of them.
  put("a.s16", std::string("\x00\x40\x00\xc0\x10\x00\xff\x7f", 8));
  put("b.s16", std::string("\x64\x00\x9c\xff", 4));
  replay_fuzz_corpus("engine_sound_files", fuzz_engine_sound_files);
}

}  // namespace
