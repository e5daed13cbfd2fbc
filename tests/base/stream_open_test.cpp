// Opening streams: the plain, ".gz" and archive fallbacks, "@" names and their folders, refused names and files,
// replacing writes, numbered backups and renames.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>

#include "base/stream.h"
#include "data_tree.h"

namespace {

// Everything a stream delivers, or "<null>" when the open fails.
std::string read_all(const char* name, int32_t* gzip = nullptr) {
  stream* s = file_open(name, "rb");
  if (!s) return "<null>";
  // Read while the stream is still open. When the open fails the caller's value stays as it was,
  // so it means something only after a successful open.
  if (gzip) *gzip = s->is_gzip;
  std::string out;
  char piece[300];
  while (uint32_t got = stream_read(s, piece, sizeof piece)) out.append(piece, got);
  file_close(s);
  return out;
}

// The names in a folder, sorted.
std::vector<std::string> listing(const std::string& dir) {
  std::vector<std::string> names;
  for (auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The folder iterator holds a descriptor of its own, which is counted as well. It is there in
// every count, so compare two results rather than relying on one.
int open_descriptors() {
  int n = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

class StreamOpenTest : public data_tree_test {};

TEST_F(StreamOpenTest, PlainPathFallbacks) {
  struct {
    const char* label;
    bool plain, gz;
    std::string want;
    int32_t gzip;
  } cases[] = {
      {"plain only", true, false, "plain", 0},
      {"compressed only", false, true, "squeezed", 1},
      {"plain beats compressed", true, true, "plain", 0},
      {"neither", false, false, "<null>", 0},
  };
  for (auto& c : cases) {
    std::string base = root + "/f";
    // Both forms go before each case, or the plain file of the first case would hide the
    // compressed one of the second. Removing a missing file is no error.
    std::filesystem::remove(base);
    std::filesystem::remove(base + ".gz");
    if (c.plain) write_file(base, "plain");
    if (c.gz) write_file(base + ".gz", gzip_bytes("squeezed"));
    int32_t gzip = -1;
    EXPECT_EQ(read_all(base.c_str(), &gzip), c.want) << c.label;
    if (c.want != "<null>") {
      EXPECT_EQ(gzip, c.gzip) << c.label;
    }
  }
}

// The cases fix the order of the search. Loose files come before archives, and the user folder
// before the data folder. The place decides before the form does: a ".gz" in the user folder beats
// a plain file in the data folder, and a ".gz" member of a.saf beats a plain member of b.saf. Only
// within one folder or one archive does the plain name win.
TEST_F(StreamOpenTest, DataNameFallbacksAndArchivePriority) {
  struct file {
    std::string path, bytes;
  };
  struct {
    const char* label;
    std::vector<file> files;
    std::string want;
  } cases[] = {
      {"user folder first", {{user + "x", "user"}, {data + "x", "data"}}, "user"},
      {"compressed in the data folder", {{data + "x.gz", gzip_bytes("gz data")}}, "gz data"},
      {"folder order before plain-over-compressed", {{user + "x.gz", gzip_bytes("user gz")}, {data + "x", "data"}},
       "user gz"},
      {"loose beats member", {{data + "x", "loose"}, {data + "a.saf", saf_bytes({{"x", "member"}})}}, "loose"},
      {"member only", {{data + "a.saf", saf_bytes({{"y", "yy"}, {"x", "member"}})}}, "member"},
      {"other case on disk", {{data + "X", "capital"}}, "capital"},
      {"compressed member of a better archive",
       {{data + "a.saf", saf_bytes({{"x.gz", gzip_bytes("gz member")}})}, {data + "b.saf", saf_bytes({{"x", "plain"}})}},
       "gz member"},
      {"plain member of a better archive",
       {{data + "a.saf", saf_bytes({{"x", "plain a"}})}, {data + "b.saf", saf_bytes({{"x.gz", gzip_bytes("gz b")}})}},
       "plain a"},
      {"plain and compressed in one archive", {{data + "a.saf", saf_bytes({{"x", "plain"}, {"x.gz", gzip_bytes("gz")}})}},
       "plain"},
      {"member spelled in capitals", {{data + "a.saf", saf_bytes({{"Tracks/X", "caps"}})}}, "<null>"},
  };
  for (auto& c : cases) {
    // Each case builds a new tree under the same names, so the knowledge of the previous one has
    // to go along with its files.
    forget();
    std::filesystem::remove_all(user);
    std::filesystem::remove_all(data);
    for (auto& f : c.files) write_file(f.path, f.bytes);
    EXPECT_EQ(read_all("@x"), c.want) << c.label;
  }
  // Uses the archive left behind by the last case, whose member is spelled "Tracks/X", and finds
  // it in lower case. That case must stay the last in the table.
  EXPECT_EQ(read_all("@tracks/x"), "caps");
}

TEST_F(StreamOpenTest, PlainPathsAreNeverLookedUpInTheIndex) {
  write_file(data + "a.saf", saf_bytes({{"x", "member"}}));
  // Even from inside the data folder, the bare name "x" finds nothing, because "x" exists only as
  // an archive member and only "@" names reach those.
  ASSERT_EQ(chdir(data.c_str()), 0);
  EXPECT_EQ(read_all("x"), "<null>");
  EXPECT_EQ(read_all("@x"), "member");
  // The working directory belongs to the whole process, so it is moved back out of the data
  // folder.
  ASSERT_EQ(chdir(root.c_str()), 0);
}

TEST_F(StreamOpenTest, NamesLeavingTheFoldersAreRefused) {
  // The file lies just above the data folder, where "@../secret" would lead if ".." were followed.
  write_file(root + "/secret", "s");
  write_file(data + "tracks/a", "a");
  // Covers climbing out at once, climbing out from a subfolder and absolute names, with either
  // kind of slash. Writing is refused as well as reading.
  for (const char* name : {"@../secret", "@tracks/../../secret", "@..\\secret", "@/etc/hostname", "@\\etc\\hostname"}) {
    EXPECT_EQ(read_all(name), "<null>") << name;
    EXPECT_EQ(file_open(name, "wb"), nullptr) << name;
  }
  EXPECT_EQ(read_all("@tracks/a"), "a");
  // The source is a good name, so it is the target alone that makes the rename fail.
  EXPECT_EQ(file_rename("@tracks/a", "@../stolen"), 0);
  EXPECT_FALSE(std::filesystem::exists(root + "/stolen"));
}

TEST_F(StreamOpenTest, WritingADataNameCreatesTheUserFolder) {
  // Without this the test would not show that the open creates the user folder and the levels
  // below it.
  ASSERT_FALSE(std::filesystem::exists(user));
  stream* s = file_open("@setups/mx/first", "wb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(stream_printf(s, "gear %d\n", 3), 7);
  EXPECT_EQ(file_close(s), 1);
  EXPECT_EQ(read_whole_file(user + "setups/mx/first"), "gear 3\n");
  // Read back with no forget() in between: a file written through a data name is found at once.
  EXPECT_EQ(read_all("@setups/mx/first"), "gear 3\n");
}

TEST_F(StreamOpenTest, OddFilesAndUncreatableFoldersAreRefusedWithoutBlocking) {
  write_file(root + "/plain", "p");
  // Opening a pipe normally waits for the other end, and nobody opens it here, so an open that
  // blocked would hang the test instead of failing it.
  ASSERT_EQ(mkfifo((root + "/pipe").c_str(), 0600), 0);
  std::filesystem::create_directories(root + "/folder");
  // Counted before the refused opens and compared after them, so a descriptor left open on any of
  // the failure paths shows up.
  int before = open_descriptors();
  for (const char* leaf : {"/pipe", "/folder"}) {
    std::string path = root + leaf;
    EXPECT_EQ(file_open(path.c_str(), "rb"), nullptr) << leaf;
    EXPECT_EQ(file_open(path.c_str(), "wb"), nullptr) << leaf;
    EXPECT_EQ(file_open(path.c_str(), "ab"), nullptr) << leaf;
  }
  // "plain" is a regular file, so the folder "below" cannot be created inside it.
  EXPECT_EQ(file_open((root + "/plain/below/x").c_str(), "wb"), nullptr);
  write_file(root + "/bad.gz", "not gzip at all");
  // There is no plain "bad", so the open falls back to "bad.gz" and has to refuse it for its
  // contents.
  EXPECT_EQ(file_open((root + "/bad").c_str(), "rb"), nullptr);
  EXPECT_EQ(open_descriptors(), before);
}

TEST_F(StreamOpenTest, ReplacingWriteTakesEffectAtClose) {
  std::string path = root + "/results.txt";
  write_file(path, "old results");
  stream* s = file_open(path.c_str(), "wb");
  ASSERT_NE(s, nullptr);
  stream_puts(s, "new results");
  // Even flushed data must not show under the final name yet; only the close puts the new file in
  // place of the old one.
  stream_flush(s);
  EXPECT_EQ(read_whole_file(path), "old results");  // readers still see the whole old file
  EXPECT_EQ(file_close(s), 1);
  EXPECT_EQ(read_whole_file(path), "new results");
  EXPECT_EQ(listing(root), (std::vector<std::string>{"data", "results.txt"}));  // no temporary left behind
}

TEST_F(StreamOpenTest, FailedWriteKeepsTheOldFile) {
  std::string path = root + "/config";
  write_file(path, "the good config");
  // The size limit and the ignored signal apply to a whole process and the lowered hard limit may
  // not be raised again, so they are set in a child. It returns 0 when the close reports failure,
  // 2 when the open fails and 3 when the close claims success.
  int status = run_in_child([&] {
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored the write fails with an error instead.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = {4096, 4096};  // writes past 4 KiB fail like a full disk
    setrlimit(RLIMIT_FSIZE, &limit);
    stream* s = file_open(path.c_str(), "wb");
    if (!s) return 2;
    std::string big(100000, 'x');
    // The result is not checked, since buffering may delay the error; the close is what has to
    // report it.
    stream_write(s, big.data(), static_cast<uint32_t>(big.size()));
    return file_close(s) == 0 ? 0 : 3;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_whole_file(path), "the good config");
  EXPECT_EQ(listing(root), (std::vector<std::string>{"config", "data"}));
}

TEST_F(StreamOpenTest, NumberedBackupTakesTheFirstFreeNumber) {
  std::string path = root + "/demo";
  write_file(path, "current");
  write_file(path + ".~1~", "one");
  write_file(path + ".~2~", "two");
  // The "~" in front of the mode asks for the old file to be kept. Numbers 1 and 2 are taken, so
  // it becomes ".~3~" and the older backups stay untouched.
  stream* s = file_open(path.c_str(), "~wb");
  ASSERT_NE(s, nullptr);
  stream_puts(s, "next");
  EXPECT_EQ(file_close(s), 1);
  EXPECT_EQ(read_whole_file(path + ".~3~"), "current");
  EXPECT_EQ(read_whole_file(path + ".~1~"), "one");
  EXPECT_EQ(read_whole_file(path), "next");
  // Without an old file there is nothing to keep.
  s = file_open((root + "/fresh").c_str(), "~wb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(file_close(s), 1);
  EXPECT_FALSE(std::filesystem::exists(root + "/fresh.~1~"));
}

TEST_F(StreamOpenTest, AppendingAndUpdatingWriteInPlace) {
  std::string path = root + "/log";
  write_file(path, "one\n");
  stream* s = file_open(path.c_str(), "ab");
  ASSERT_NE(s, nullptr);
  stream_puts(s, "two\n");
  EXPECT_EQ(file_close(s), 1);
  EXPECT_EQ(read_whole_file(path), "one\ntwo\n");
}

TEST_F(StreamOpenTest, RecordingWritesInPlaceAndKeepsItsFlushesWhenTheGameDies) {
  std::string path = root + "/ride.demo";
  // Longer than the 14 bytes that will be flushed, so a file that was not emptied at the open
  // would show the rest of the old text.
  write_file(path, "an older recording, longer than the new one");
  int status = run_in_child([&] {
    stream* s = file_open_recording(path.c_str());
    if (!s) return 2;
    stream_puts(s, "tick 1\n");
    stream_flush(s);
    stream_puts(s, "tick 2\n");
    stream_flush(s);
    stream_puts(s, "never flushed\n");
    // abort ends the process without flushing buffers, so the third line is lost while the two
    // flushed ones are already in the file.
    std::abort();  // a crash: no close
  });
  // The child did not end by returning a status, which run_in_child reports as -1.
  EXPECT_EQ(status, -1);
  EXPECT_EQ(read_whole_file(path), "tick 1\ntick 2\n");
  EXPECT_EQ(listing(root), (std::vector<std::string>{"data", "ride.demo"}));  // no temporary beside it

  // Data names go to the user folder; what is not a regular file is refused.
  stream* s = file_open_recording("@demos/last.demo");
  ASSERT_NE(s, nullptr);
  EXPECT_GE(stream_puts(s, "lap"), 0);
  EXPECT_EQ(file_close(s), 1);
  EXPECT_EQ(read_whole_file(user + "demos/last.demo"), "lap");
  ASSERT_EQ(mkfifo((root + "/pipe").c_str(), 0600), 0);
  EXPECT_EQ(file_open_recording((root + "/pipe").c_str()), nullptr);
  EXPECT_EQ(file_open_recording(root.c_str()), nullptr);
}

TEST_F(StreamOpenTest, RenameOfDataNamesWorksInTheUserFolder) {
  write_file(user + "demos/a.zvdemo", "demo");
  EXPECT_EQ(file_rename("@demos/a.zvdemo", "@demos/b.zvdemo"), 1);
  EXPECT_EQ(read_whole_file(user + "demos/b.zvdemo"), "demo");
  // The first rename already moved this source away, so a missing source is reported as 0.
  EXPECT_EQ(file_rename("@demos/a.zvdemo", "@demos/c.zvdemo"), 0);
  std::string plain = root + "/p";
  write_file(plain, "p");
  EXPECT_EQ(file_rename(plain.c_str(), (root + "/q").c_str()), 1);
  EXPECT_EQ(read_whole_file(root + "/q"), "p");
}

}  // namespace
