// "track.pov": scene identifiers from names, the export of "rabbithill" (each model declared once, names escaped,
// no reserved words, numbers in the C locale) and its picture rendered by the ray tracer through a wrapper scene.
#include <clocale>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>

#include "base/stream.h"
#include "editor/editor_files.h"
#include "editor_fixture.h"
#include "track/statues.h"

namespace {

using PovExport = EditorTest;

// pov_identifier writes to a stream, so its text goes through a scratch file and is read back.
// Mode "wb" empties the file on each call, so one path serves every case. A failed open is
// recorded with EXPECT because ASSERT cannot return from a function with a result.
std::string identifier(const std::string& root, const char* name) {
  const std::string path = root + "/id.txt";
  stream* s = file_open(path.c_str(), "wb");
  EXPECT_NE(s, nullptr);
  if (!s) return "";
  pov_identifier(s, name);
  file_close(s);
  return read_whole_file(path);
}

TEST_F(PovExport, IdentifiersFromNames) {
  struct name_case {
    const char* name;
    const char* id;
  };
  // "a.b.c" loses its last extension and the dot that remains becomes an underscore; "3m-ramp.png"
  // gains an underscore before its leading digit; a folder is dropped while its slash stays as an
  // underscore.
  for (const name_case& c : {name_case{"models/rock.qm", "_rock"}, name_case{"rock.qm", "rock"},
                             name_case{"3m-ramp.png", "_3m_ramp"}, name_case{"@haybale.qm", "haybale"},
                             name_case{"@trees/pine.png", "_pine"}, name_case{"a.b.c", "a_b"},
                             name_case{"noext", "noext"}, name_case{"@x/9", "_9"}})
    EXPECT_EQ(identifier(root, c.name), c.id) << c.name;
}

TEST_F(PovExport, RabbithillDeclaresEachModelOnceWithSafeNames) {
  // The last two records are overwritten below, so the table must hold at least two.
  ASSERT_GT(statue_table.count, 1);
  // Three statues with names the scene language would misread.
  statue& a = array_get<statue>(&statue_table, statue_table.count - 1);
  a.texture = 0;
  a.texture_name = "@odd \"name\"\\x.ppm";
  statue& b = array_get<statue>(&statue_table, statue_table.count - 2);
  b.model_name = "@box.qm";  // "box" is a reserved word
  // Without that locale setlocale returns null and changes nothing; the export is still checked,
  // but not against a decimal comma.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // a decimal comma, if the machine has the locale
  EXPECT_EQ(type('p'), 1);
  // The locale belongs to the whole process, so it is put back before the first ASSERT below can
  // leave the test.
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_STREQ(editor_state.status, "Pov!");
  const std::string pov = saved("track.pov");
  ASSERT_FALSE(pov.empty());
  // These are plain substring searches, so a name containing "inf" or "nan" would fail them just
  // as a non-finite number does.
  EXPECT_EQ(pov.find("nan"), std::string::npos);
  EXPECT_EQ(pov.find("inf"), std::string::npos);
  EXPECT_NE(pov.find("image_map { ppm \"odd \\\"name\\\"\\\\x.ppm\"}"), std::string::npos);
  EXPECT_EQ(pov.find("#declare box ="), std::string::npos);
  EXPECT_NE(pov.find("#declare box_2 = mesh2 {"), std::string::npos);
  EXPECT_NE(pov.find("image_map { png \"haybale.png\"}"), std::string::npos);
  // Each declared identifier once, every statue object naming a declared one.
  std::set<std::string> declared;
  const std::regex declare("#declare ([A-Za-z0-9_]+) = ");
  // The second member of the insert result is false for a name already in the set, which exposes a
  // duplicate declaration.
  for (auto it = std::sregex_iterator(pov.begin(), pov.end(), declare); it != std::sregex_iterator(); ++it)
    EXPECT_TRUE(declared.insert((*it)[1]).second) << (*it)[1];
  for (const char* part : {"statues", "billboards", "ground"}) EXPECT_EQ(declared.count(part), 1u) << part;
  const std::regex object("\tobject \\{\n\t\t([A-Za-z0-9_]+)\n");
  int objects = 0;
  for (auto it = std::sregex_iterator(pov.begin(), pov.end(), object); it != std::sregex_iterator(); ++it, ++objects)
    EXPECT_EQ(declared.count((*it)[1]), 1u) << (*it)[1];
  int with_model = 0;
  // Statues without a model get no object, so the expected count leaves them out.
  for (int32_t i = 0; i < statue_table.count; ++i) with_model += array_get<statue>(&statue_table, i).model != nullptr;
  EXPECT_EQ(objects, with_model);
  const std::regex translate("translate <(-?[0-9]+\\.[0-9]{6}),(-?[0-9]+\\.[0-9]{6}),(-?[0-9]+\\.[0-9]{6})>");
  EXPECT_TRUE(std::regex_search(pov, translate));
  // Equal positions mean that the first mirroring is followed at once by the shift and then the
  // scale. The order matters: z = 0.25 becomes -0.25, then 0.75, and stays within 0 to 1 until it
  // is scaled up.
  EXPECT_EQ(pov.find("\tscale <1, 1, -1>\n\ttranslate <0, 0, 1>\n\tscale <"), pov.find("\tscale <1, 1, -1>"));
}

TEST_F(PovExport, WithoutStatuesItStartsWithTheBillboards) {
  statues_free();
  ASSERT_EQ(pov_export(), 1);
  EXPECT_EQ(saved("track.pov").rfind("#declare billboards = union {\n", 0), 0u);
}

// The scene around "track.pov": a camera above the track, the sun, a small marker for each billboard picture.
std::string wrapper_scene(const std::string& pov, float size, float low, float high) {
  std::string scene = "#version 3.7;\nglobal_settings { assumed_gamma 1.0 }\n";
  std::set<std::string> macros;
  const std::regex call("\n\t([A-Za-z0-9_]+)\\(\\)\n");
  for (auto it = std::sregex_iterator(pov.begin(), pov.end(), call); it != std::sregex_iterator(); ++it)
    macros.insert((*it)[1]);
  // The definitions go in front of the include, since a macro must exist when "track.pov" calls
  // it.
  for (const std::string& m : macros)
    scene += "#macro " + m + "()\n cone { <0,0,0>, 6, <0,25,0>, 0 pigment { rgb <0.1,0.45,0.1> } }\n#end\n";
  scene += "#include \"track.pov\"\n";
  char text[512];
  std::snprintf(text, sizeof text,
                "camera { orthographic location <%f, %f, %f> look_at <%f, %f, %f> right <%f,0,0> up <0,0,%f> "
                "sky <0,0,-1> }\n",  // +x to the right and +z down, as the editor shows the track
                size / 2, high + 500, size / 2, size / 2, low, size / 2 - 0.01f, size, -size);
  scene += text;
  scene += "light_source { <3000, 5000, 2000> rgb 1 }\nbackground { rgb <0.3,0.5,0.9> }\n";
  // The gradient repeats every unit, so it is stretched over the whole height range. With heights
  // from 10 to 30 the scale is 20.001 and the top falls at about 0.99995, just short of wrapping
  // to the low colour; flat ground still gets a scale above zero.
  scene += "object { ground pigment { gradient y color_map { [0 rgb <0.35,0.25,0.1>] [1 rgb <0.4,0.75,0.3>] } ";
  std::snprintf(text, sizeof text, "scale %f translate <0,%f,0> } }\n", high - low + 0.001f, low);
  scene += text;
  scene += "object { statues }\nobject { billboards }\n";
  return scene;
}

TEST_F(PovExport, RabbithillRendersThroughTheRayTracer) {
  ASSERT_EQ(editor_save(), 1);  // the height image the scene's ground reads
  ASSERT_EQ(pov_export(), 1);
  const std::string pov = saved("track.pov");
  const terrain_record& t = terrain_instance;
  write_file_bytes(track_folder + "scene.pov", wrapper_scene(pov, t.terrain_size, t.min_height, t.max_height));
  // Running inside the track folder lets the relative include, picture and log names resolve
  // there, while +L adds the stock data as a further search folder.
  const std::string command = "cd '" + track_folder + "' && HOME='" + root + "' povray +Iscene.pov +Otrack.png +FN " +
                              "+W400 +H400 -D -V +L'" + TARVEX_BINARY_DIR + "/stockdata' >povray.log 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << read_whole_file(track_folder + "povray.log");
  const std::string log = read_whole_file(track_folder + "povray.log");
  EXPECT_EQ(log.find("Error"), std::string::npos) << log;
  const std::string folder = std::string(TARVEX_BINARY_DIR) + "/test-outputs";
  std::filesystem::create_directories(folder);
  // Without overwrite_existing, copy_file would throw when a picture from an earlier run is still
  // there.
  std::filesystem::copy_file(track_folder + "track.png", folder + "/editor_track_pov.png",
                             std::filesystem::copy_options::overwrite_existing);
  uint8_t* pixels = nullptr;
  int32_t width = 0, height = 0, bytes = 0;
  char* info = nullptr;
  ASSERT_EQ(image_read_png((folder + "/editor_track_pov.png").c_str(), &pixels, &width, &height, &bytes, &info), 1);
  EXPECT_EQ(width, 400);
  EXPECT_EQ(height, 400);
  // Not one colour: ground, track and objects are in the picture.
  std::set<int> colours;
  // Every 97th pixel gives 1650 samples of the 160000, keyed by red and green alone.
  for (int32_t i = 0; i < width * height; i += 97) colours.insert(pixels[i * bytes] << 16 | pixels[i * bytes + 1] << 8);
  EXPECT_GT(colours.size(), 20u);
  std::free(pixels);
  std::free(info);
}

}  // namespace
