// The archive packer's output read back through the file index and streams, and the names it refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/stream.h"
#include "data_tree.h"

namespace {

// Runs the saf_pack tool on small folders and checks the archive it writes, both through "@" names
// and byte for byte. Given only a folder, the tool packs everything below it; names after the
// folder choose the members and their order. A refused name must leave neither an archive nor a
// partial one.
int run_packer(const std::vector<std::string>& args) { return run_build_tool("saf_pack", args); }

std::string read_all(const char* name) {
  stream* s = file_open(name, "rb");
  if (!s) return "<null>";
  std::string out;
  for (int c; (c = stream_getc(s)) >= 0;) out += static_cast<char>(c);
  file_close(s);
  return out;
}

class SafPackTest : public data_tree_test {};

TEST_F(SafPackTest, PackedFolderReadsBackMemberByMember) {
  std::string source = root + "/source/";
  write_file(source + "tracks/mud/desc", "Mud track\n");
  // Stored under its ".gz" name, but read back below without the suffix and decompressed.
  write_file(source + "tracks/mud/terrain.hf.gz", gzip_bytes(varied_text(20000)));
  write_file(source + "empty", "");
  // The explicit length keeps the leading zero byte, and the "-" line inside the data looks like
  // the one that ends an archive's member list.
  write_file(source + "bikes/450.shp", std::string("\0\1\2\n-\n", 6));
  ASSERT_EQ(run_packer({data + "stock.saf", source}), 0);
  EXPECT_EQ(read_all("@tracks/mud/desc"), "Mud track\n");
  EXPECT_EQ(read_all("@tracks/mud/terrain.hf"), varied_text(20000));
  EXPECT_EQ(read_all("@empty"), "");
  EXPECT_EQ(read_all("@bikes/450.shp"), std::string("\0\1\2\n-\n", 6));
  std::vector<std::string> names;
  for (const char* const* n = file_list(); *n; ++n) names.push_back(*n);
  EXPECT_EQ(names, (std::vector<std::string>{"bikes/450.shp", "empty", "stock.saf", "tracks/mud/desc",
                                              "tracks/mud/terrain.hf.gz"}));
}

TEST_F(SafPackTest, NamedMembersKeepTheirOrderAndBadNamesWriteNothing) {
  std::string source = root + "/source/";
  write_file(source + "b", "bee");
  write_file(source + "a", "ay");
  write_file(source + "a\r", "cr");
  ASSERT_EQ(run_packer({data + "two.saf", source, "b", "a"}), 0);
  // Each member has a line with its size and name, "-" ends the list, and the contents follow
  // without gaps.
  EXPECT_EQ(read_whole_file(data + "two.saf"), "3 b\n2 a\n-\nbeeay");
  // The good name "a" comes first each time, so one bad name must spoil the whole run.
  for (const char* bad : {"../b", "/etc/hostname", "x//a", "a\r", "missing", ""}) {
    EXPECT_EQ(run_packer({data + "bad.saf", source, "a", bad}), 1) << bad;
    EXPECT_FALSE(std::filesystem::exists(data + "bad.saf")) << bad;
    EXPECT_FALSE(std::filesystem::exists(data + "bad.saf.part")) << bad;
  }
}

}  // namespace
