// The ray-tracer export of a model part: the exact block text, failures, and a render of an exported part.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "base/stream.h"
#include "graphics/model_export.h"
#include "graphics/model_load.h"
#include "graphics/model_fixture.h"

namespace {

// Exports the first part of a model file's text and returns what was written, or "!" when the model did not read.
std::string exported(const std::string& root, const std::string& model_text, int* result = nullptr) {
  write_bytes(root + "/part.qm", model_text);
  model_record* model = model_read_file((root + "/part.qm").c_str());
  if (!model) return "!";
  stream* out = file_open((root + "/part.pov").c_str(), "w");
  int r = mesh_write_pov(model, out);
  if (result) *result = r;
  file_close(out);
  model_free(model);
  return read_whole_file(root + "/part.pov");
}

TEST(MeshWritePov, WritesTheBlockWithSeparatorsBetweenEntriesOnly) {
  const std::string root = scratch_dir("pov_text");
  int result = 0;
  std::string text = exported(root,
                              "QM1\n1 1 1 1 1 3 1\n"
                              "1.5 -2 0.0000004  0 1 0  0.25 0.25\n"
                              "1 0 0  0 0 -1  1 0\n"
                              "-0.5 1 1234.5678905  0 0 1  0 1\n"
                              "2 1 0\n",
                              &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(text,
            "mesh2 {\n"
            "\tvertex_vectors {\n\t\t3\n"
            "\t\t<1.500000,-2.000000,0.000000>,\n"
            "\t\t<1.000000,0.000000,0.000000>,\n"
            "\t\t<-0.500000,1.000000,1234.567871>\n"
            "\t}\n"
            "\tnormal_vectors {\n\t\t3\n"
            "\t\t<0.000000,1.000000,0.000000>,\n"
            "\t\t<0.000000,0.000000,-1.000000>,\n"
            "\t\t<0.000000,0.000000,1.000000>\n"
            "\t}\n"
            // v as held in memory: 1 - v of the file
            "\tuv_vectors {\n\t\t3\n"
            "\t\t<0.250000,0.750000>,\n"
            "\t\t<1.000000,1.000000>,\n"
            "\t\t<0.000000,0.000000>\n"
            "\t}\n"
            "\tface_indices {\n\t\t1\n"
            "\t\t<2,1,0>\n"
            "\t}\n"
            "}\n");
}

TEST(MeshWritePov, OneVertexAndNoTrianglesAndAnEmptyPart) {
  const std::string root = scratch_dir("pov_small");
  EXPECT_EQ(exported(root, "QM1\n1 1 1 1 1 1 0\n0 0 0 0 1 0 0 1\n"),
            "mesh2 {\n"
            "\tvertex_vectors {\n\t\t1\n\t\t<0.000000,0.000000,0.000000>\n\t}\n"
            "\tnormal_vectors {\n\t\t1\n\t\t<0.000000,1.000000,0.000000>\n\t}\n"
            "\tuv_vectors {\n\t\t1\n\t\t<0.000000,0.000000>\n\t}\n"
            "\tface_indices {\n\t\t0\n\t}\n"
            "}\n");
  // A part without vertices would be an empty mesh, which the ray tracer rejects: nothing is written.
  int result = 0;
  EXPECT_EQ(exported(root, "QM1\n1 1 1 1 1 0 0\n", &result), "");
  EXPECT_EQ(result, 1);
}

TEST(MeshWritePov, AFailedWriteIsReported) {
  const std::string root = scratch_dir("pov_full");
  write_bytes(root + "/part.qm", "QM1\n1 1 1 1 1 1 0\n0 0 0 0 1 0 0 1\n");
  model_record* model = model_read_file((root + "/part.qm").c_str());
  ASSERT_NE(model, nullptr);
  stream out = {};
  out.file = std::fopen("/dev/full", "w");
  ASSERT_NE(out.file, nullptr);
  EXPECT_EQ(mesh_write_pov(model, &out), 0);
  std::fclose(out.file);
  model_free(model);
}

// Reads a binary PPM as the ray tracer writes it (with a comment line); empty on failure.
std::string ppm_pixels(const std::string& path, int* width, int* height) {
  std::ifstream in(path, std::ios::binary);
  std::string magic, line;
  in >> magic;
  if (magic != "P6") return "";
  in >> std::ws;
  while (in.peek() == '#') std::getline(in, line);
  int maxval = 0;
  in >> *width >> *height >> maxval;
  in.get();
  std::string pixels(static_cast<size_t>(*width) * static_cast<size_t>(*height) * 3, '\0');
  in.read(pixels.data(), static_cast<std::streamsize>(pixels.size()));
  return in ? pixels : "";
}

TEST(MeshWritePov, AnExportedPartRendersInTheRayTracer) {
  const std::string root = scratch_dir("pov_render");
  // A square facing the camera, two triangles.
  write_bytes(root + "/square.qm",
              "QM1\n32 1 1 1 1 4 2\n"
              "-1 -1 0 0 0 -1 0 0\n1 -1 0 0 0 -1 1 0\n1 1 0 0 0 -1 1 1\n-1 1 0 0 0 -1 0 1\n"
              "0 2 1\n0 3 2\n");
  model_record* model = model_read_file((root + "/square.qm").c_str());
  ASSERT_NE(model, nullptr);
  stream* out = file_open((root + "/scene.pov").c_str(), "w");
  ASSERT_NE(out, nullptr);
  stream_printf(out,
                "#version 3.7;\nglobal_settings { assumed_gamma 1.0 }\n"
                "camera { location <0, 0, -4> look_at <0, 0, 0> }\n"
                "light_source { <0, 0, -10> color rgb 1 }\nbackground { color rgb 0 }\nobject {\n");
  EXPECT_EQ(mesh_write_pov(model, out), 1);
  stream_printf(out, "pigment { color rgb 1 } finish { ambient 0 diffuse 1 }\n}\n");
  ASSERT_EQ(file_close(out), 1);
  model_free(model);

  const std::string command = "cd '" + root + "' && HOME='" + root + "' povray +Iscene.pov +Oscene.ppm +FP +W32 +H32 -D -V" +
                              " >povray.log 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << read_whole_file(root + "/povray.log");
  EXPECT_EQ(read_whole_file(root + "/povray.log").find("Error"), std::string::npos);
  int width = 0, height = 0;
  std::string pixels = ppm_pixels(root + "/scene.ppm", &width, &height);
  ASSERT_EQ(width, 32);
  ASSERT_EQ(height, 32);
  ASSERT_FALSE(pixels.empty());
  auto brightness = [&](int x, int y) { return static_cast<unsigned char>(pixels[(y * 32 + x) * 3]); };
  EXPECT_GT(brightness(16, 16), 200);  // the lit square in the middle
  EXPECT_EQ(brightness(0, 0), 0);      // the black background in the corner
}

}  // namespace
