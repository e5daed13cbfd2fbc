// The file index over scratch user and data folders: priorities, archives good and bad, case, links and odd files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/file_index.h"
#include "base/saf_archive.h"
#include "data_tree.h"
#include "support/log_text.h"

namespace {

// These tests lay out loose files, archives and links in the scratch folders, then check which
// entry the index returns for a name, and with what path, priority, offset and size. Lookups go
// through find(), which builds the index before searching it, while names() reads the public file
// list and members_of() walks the entries by position. The index is process-wide and stays as
// built, so a test that changes the folders after a lookup has to call forget() before looking
// again.
class FileIndexTest : public data_tree_test {
 protected:
  // Gives nullptr for a name that is not indexed, so a test that dereferences the result directly
  // relies on the name being there.
  const file_index_entry* find(const char* name) {
    EXPECT_EQ(file_index_build(), 1);
    int32_t at = file_index_find(name);
    return at < 0 ? nullptr : file_index_at(at);
  }
  // An archive is also indexed as a loose file under the same path, but with offset 0, while its
  // members start after the header and so have a larger offset. The names come back in index
  // order, not header order.
  std::vector<std::string> members_of(const std::string& archive) {
    file_index_build();
    std::vector<std::string> names;
    for (int32_t i = 0; i < file_index.count; ++i) {
      const file_index_entry* e = file_index_at(i);
      if (e->path == archive && e->offset > 0) names.push_back(e->name);
    }
    return names;
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const char* const* n = file_list(); *n; ++n) out.push_back(*n);
    return out;
  }
};

TEST_F(FileIndexTest, LooseUserFileWinsOverAnArchiveMember) {
  write_file(user + "config", "mine");
  write_file(data + "base.saf", saf_bytes({{"config", "stock"}, {"other", "o"}}));
  const file_index_entry* e = find("config");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(std::string(e->path), user + "config");
  EXPECT_EQ(e->priority, 0);
  EXPECT_EQ(e->offset, 0);
  EXPECT_EQ(e->size, 4);
  // The member is indexed too, behind it, with the first archive number (two search folders: 2).
  int32_t at = file_index_find("config");
  // Entries of the same name sit next to each other, best priority first, so the one that lost is
  // found one position further on.
  const file_index_entry* member = file_index_at(at + 1);
  EXPECT_STREQ(member->name, "config");
  EXPECT_EQ(std::string(member->path), data + "base.saf");
  EXPECT_EQ(member->priority, 2);
  // The first member starts right after the header, at 9 + 8 + 2 = 19; its 5 bytes fill 19 to 23,
  // so "other" starts at 24.
  EXPECT_EQ(member->offset, static_cast<int64_t>(std::strlen("6 config\n5 other\n-\n")));
  EXPECT_EQ(member->size, 5);
  EXPECT_EQ(find("other")->offset, member->offset + 5);
}

// The two search folders take priorities 0 and 1, so the archives count from 2 in name order: a is
// 2, the refused b uses up 3, c is 4 and zzzz is 5.
TEST_F(FileIndexTest, ArchiveThatSortsFirstWinsAndARefusedOneStillTakesANumber) {
  write_file(data + "a.saf", saf_bytes({{"x", "from a"}}));
  write_file(data + "b.saf", "1 y\n");  // no "-" line: refused
  write_file(data + "c.saf", saf_bytes({{"x", "from c"}, {"z", "zz"}}));
  write_file(data + "zzzz.saf", saf_bytes({{"x", "stock"}, {"w", "w"}}));
  EXPECT_EQ(std::string(find("x")->path), data + "a.saf");
  EXPECT_EQ(find("x")->priority, 2);
  EXPECT_EQ(find("y"), nullptr);
  EXPECT_EQ(find("z")->priority, 4);
  EXPECT_EQ(find("w")->priority, 5);
  // The refused archive is still a loose file.
  EXPECT_EQ(std::string(find("b.saf")->path), data + "b.saf");
}

TEST_F(FileIndexTest, HeadersThatRefuseTheArchiveOrSkipAMember) {
  std::string body = "0123456789";
  // An empty member list means that nothing from the archive may be indexed. The body has 10
  // bytes, so sizes 4 and 7 reach one byte too far. 4294967300 is 2^32 + 4, which would pass as 4
  // if it were cut to 32 bits. The longest accepted line has 3 + 1019 + 1 = 1023 characters with
  // its newline.
  struct {
    const char* label;
    std::string archive;
    std::vector<std::string> members;
  } cases[] = {
      {"good", "4 a\n6 b\n-\n" + body, {"a", "b"}},
      {"no end line", "4 a\n6 b\n", {}},
      {"empty file", "", {}},
      {"only the end line", "-\n", {}},
      {"carriage returns", "4 a\r\n6 b\r\n-\r\n" + body, {}},
      {"text after the dash", "4 a\n-x\n" + body, {}},
      {"line that is no member", "4 a\nname\n-\n" + body, {}},
      {"number without a name", "4\n-\n" + body, {}},
      {"negative size", "-4 a\n-\n" + body, {}},
      {"members past the end", "4 a\n7 b\n-\n" + body, {}},
      {"size beyond 32 bits", "4294967300 a\n-\n" + body, {}},
      {"line too long", std::string(1100, '1') + " a\n-\n", {}},
      {"longest line that fits", "10 " + std::string(1019, 'n') + "\n-\n" + body, {std::string(1019, 'n')}},
      {"blanks and sign before the size", "  +4 a\n6 b\n-\n" + body, {"a", "b"}},
      {"double slashes", "4 t//mud///a\n6 b\n-\n" + body, {"b", "t/mud/a"}},
      {"names leaving the folder skipped", "2 ../up\n2 /abs\n2 t/../x\n4 ok\n-\n" + body, {"ok"}},
  };
  for (auto& c : cases) {
    forget();
    // Clears the previous row's archive, so that t.saf is the only file in the data folder;
    // write_file creates the folder again.
    std::filesystem::remove_all(data);
    write_file(data + "t.saf", c.archive);
    std::vector<std::string> got = members_of(data + "t.saf");
    EXPECT_EQ(got, c.members) << c.label;
  }
  // A skipped member still takes its bytes: the one after it starts past them.
  EXPECT_EQ(find("ok")->offset, static_cast<int64_t>(std::strlen("2 ../up\n2 /abs\n2 t/../x\n4 ok\n-\n")) + 6);
}

TEST_F(FileIndexTest, EveryRefusedArchiveSaysWhyInTheLog) {
  std::string body = "0123456789";
  struct {
    const char* label;
    std::string archive;
    const char* why;
  } cases[] = {
      {"no end line", "1 a\n2 b\n", "no \"-\" end line"},
      {"empty file", "", "no \"-\" end line"},
      {"cut inside a line", "4 a\n6 b", "no \"-\" end line"},
      {"carriage returns", "4 a\r\n-\r\n" + body, "header line neither a member nor \"-\""},
      {"line that is no member", "4 a\nname\n-\n" + body, "header line neither a member nor \"-\""},
      {"line too long", std::string(1100, '1') + " a\n-\n", "header line too long"},
      {"negative size", "-4 a\n-\n" + body, "bad member size"},
      {"members past the end", "4 a\n7 b\n-\n" + body, "members reach past its end"},
  };
  std::string log = scratch_dir("saf_refusals") + "/log.txt";
  // The log setting is made in a child process, so it does not reach the other tests. The exit
  // status tells what went wrong: 2 when the memory file could not be opened, 3 when an archive
  // was accepted.
  ASSERT_EQ(run_in_child([&] {
              setenv("QUAV_LOGFILE", log.c_str(), 1);
              for (auto& c : cases) {
                FILE* f = fmemopen(c.archive.data(), c.archive.size(), "rb");
                if (!f) return 2;
                growable_array entries{nullptr, 0, 0, static_cast<int32_t>(sizeof(file_index_entry))};
                int accepted = saf_archive_read(f, c.label, static_cast<int64_t>(c.archive.size()), 1, &entries);
                std::free(entries.data);
                std::fclose(f);
                if (accepted) return 3;
              }
              quav_log(nullptr);
              return 0;
            }), 0);
  std::string text = replace_log_prefixes(read_whole_file(log), "");
  for (auto& c : cases) {
    // The label was passed to the reader as the archive's name, so each message can be matched to
    // its row.
    std::string line = std::string("Archive '") + c.label + "' refused: " + c.why + "\n";
    EXPECT_NE(text.find(line), std::string::npos) << line << "--- log:\n" << text;
  }
}

TEST_F(FileIndexTest, CaseIsIgnoredAndAnExactSpellingComesFirst) {
  write_file(data + "Tracks/Mud/Desc", "1");
  write_file(data + "readme", "lower");
  write_file(data + "Readme", "capital");
  write_file(user + "README", "user");
  // Another spelling in a better folder still wins: priority comes before spelling.
  EXPECT_EQ(std::string(find("readme")->path), user + "README");
  // The index still holds the user's README, so it has to be dropped for the removal to show.
  forget();
  std::filesystem::remove(user + "README");
  EXPECT_EQ(std::string(find("readme")->path), data + "readme");
  EXPECT_EQ(std::string(find("Readme")->path), data + "Readme");
  EXPECT_EQ(std::string(find("README")->path), data + "Readme");  // byte order: capitals first
  EXPECT_EQ(std::string(find("tracks/mud/desc")->path), data + "Tracks/Mud/Desc");
  // Spellings that differ only in case are listed once, under the first in byte order, so "readme"
  // is missing here.
  std::vector<std::string> list = names();
  EXPECT_EQ(list, (std::vector<std::string>{"Readme", "Tracks/Mud/Desc"}));
}

TEST_F(FileIndexTest, LookupsAtTheEdgesOfTheTable) {
  EXPECT_EQ(find("anything"), nullptr);  // empty index
  EXPECT_EQ(names().size(), 0u);
  forget();
  write_file(data + "b", "");
  write_file(data + "d", "");
  // The three misses fall before the first entry, between two entries and after the last one.
  EXPECT_EQ(find("a"), nullptr);
  EXPECT_EQ(find("c"), nullptr);
  EXPECT_EQ(find("e"), nullptr);
  EXPECT_STREQ(find("b")->name, "b");
  EXPECT_STREQ(find("d")->name, "d");
}

// A walk that followed the folder links without a check would meet sub/up/sub/file, sub/self/file
// and so on without end. Comparing the whole list also shows that no file is reported a second
// time through a link.
TEST_F(FileIndexTest, OnlyRegularFilesAndLinkLoopsEnd) {
  write_file(data + "sub/file", "f");
  std::filesystem::create_directory_symlink(data, data + "sub/up");      // back to the top
  std::filesystem::create_directory_symlink(data + "sub", data + "sub/self");
  std::filesystem::create_symlink(data + "sub/file", data + "linked");  // a link to a file is the file
  // Opening a pipe for reading can block until a writer comes, so it must not be offered as a
  // file.
  ASSERT_EQ(mkfifo((data + "pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink(data + "missing", data + "dangling");
  std::vector<std::string> list = names();
  EXPECT_EQ(list, (std::vector<std::string>{"linked", "sub/file"}));
}

}  // namespace
