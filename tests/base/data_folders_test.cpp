// The search folders from the environment, path joining, safe data names, showing the user folder, the start-up check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/ripemd160.h"
#include "base/startup_check.h"
#include "base/user_folder.h"
#include "data_tree.h"
#include "platform/quav_log.h"

namespace {

// Path joining and the name check are tested on tables of strings, while the search folders and
// the start-up check run on a folder tree set up by the data_tree_test fixture. Those tests change
// environment variables or files first and then ask again; after a change of variables they call
// forget(), so that the search folders are worked out anew. The small helper here copies a joined
// path into a string and frees it, since the caller owns what path_join returns.
std::string joined(const char* a, const char* b) {
  char* p = path_join(a, b);
  std::string s = p ? p : "<null>";
  std::free(p);
  return s;
}

TEST(PathJoin, TurnsBackslashesIntoSlashesAndReducesRuns) {
  struct {
    const char *a, *b, *want;
  } cases[] = {
      {"C:\\games\\tarvex\\", "/", "C:/games/tarvex/"},
      {"/data//", "//tracks///mud", "/data/tracks/mud"},
      {"a", "b", "ab"},
      {"", "", ""},
      {"\\\\", "x", "/x"},
  };
  // Slashes are reduced across the seam too: "/data//" and "//tracks///mud" give one slash between
  // them. No separator is added, so "a" and "b" give "ab" and callers must supply the slash.
  for (auto& c : cases) EXPECT_EQ(joined(c.a, c.b), c.want) << c.a << " + " << c.b;
  EXPECT_EQ(path_join(nullptr, "x"), nullptr);
  EXPECT_EQ(path_join("x", nullptr), nullptr);
}

TEST(DataNameIsSafe, RefusesNamesThatLeaveTheirFolder) {
  struct {
    const char* name;
    int safe;
  } cases[] = {
      {"config", 1},        {"tracks/mud/terrain.hf", 1}, {"a..b", 1},       {"..x/y", 1},
      {"..", 0},            {"../config", 0},             {"tracks/../../x", 0}, {"tracks/..", 0},
      {"/etc/passwd", 0},   {"\\etc", 0},                 {"a\\..\\b", 0},   {"a//..//b", 0},
  };
  // Only a whole component of ".." is refused, so "a..b" and "..x/y" pass. A backslash counts as a
  // separator, and a name that starts with either kind is refused.
  for (auto& c : cases) EXPECT_EQ(data_name_is_safe(c.name), c.safe) << c.name;
}

class SearchDirsTest : public data_tree_test {};

// Follows the link to the running test program and adds the trailing slash that search folders
// carry.
std::string program_folder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
}

TEST_F(SearchDirsTest, UserFolderThenZvHome) {
  EXPECT_EQ(search_dir_count(), 2);
  EXPECT_EQ(std::string(search_dir(0)), user);
  EXPECT_EQ(std::string(search_dir(1)), data);
  // Indices outside 0 to count - 1 give null on both sides.
  EXPECT_EQ(search_dir(2), nullptr);
  EXPECT_EQ(search_dir(-1), nullptr);
}

TEST_F(SearchDirsTest, ZvHomeWrittenWithBackslashesGetsSlashesAndOneTrailingSlash) {
  std::string written = root + "\\data\\";
  setenv("ZV_HOME", written.c_str(), 1);
  forget();
  EXPECT_EQ(std::string(search_dir(1)), root + "/data/");
}

TEST_F(SearchDirsTest, ZvHomeReplacesTheProgramFolderEvenWithoutData) {
  // The folder does not exist, yet it is still listed: the search list does not depend on the
  // folder being there.
  setenv("ZV_HOME", (root + "/nothing-here").c_str(), 1);
  forget();
  ASSERT_EQ(search_dir_count(), 2);
  EXPECT_EQ(std::string(search_dir(1)), root + "/nothing-here/");
}

TEST_F(SearchDirsTest, UnsetOrEmptyZvHomeMeansTheProgramFolder) {
  for (bool empty : {false, true}) {
    if (empty) setenv("ZV_HOME", "", 1);
    else unsetenv("ZV_HOME");
    forget();
    ASSERT_EQ(search_dir_count(), 2) << "empty=" << empty;
    EXPECT_EQ(std::string(search_dir(1)), program_folder());
  }
}

TEST_F(SearchDirsTest, UserFolderFallsBackToHomeThenIsMissing) {
  std::string home = root + "/home";
  setenv("HOME", home.c_str(), 1);
  // An empty and a relative XDG_DATA_HOME are both passed over, which leaves HOME to decide.
  for (const char* xdg : {"", "relative/path"}) {
    setenv("XDG_DATA_HOME", xdg, 1);
    forget();
    EXPECT_EQ(std::string(search_dir(0)), home + "/.local/share/Tarvex/") << "XDG_DATA_HOME=" << xdg;
  }
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  forget();
  // Without a user folder the data folder is search folder 0, so writes go there.
  EXPECT_EQ(search_dir_count(), 1);
  EXPECT_EQ(std::string(search_dir(0)), data);
}

TEST_F(SearchDirsTest, MakePathDirectoriesCreatesEachFolderBeforeASlash) {
  // The doubled slash does no harm, and "file" has no slash after it, so it is not created.
  std::string path = root + "/made//a/b/file";
  make_path_directories(path.c_str());
  EXPECT_TRUE(std::filesystem::is_directory(root + "/made/a/b"));
  EXPECT_FALSE(std::filesystem::exists(root + "/made/a/b/file"));
}

TEST_F(SearchDirsTest, OpenUserFolderCreatesItAndPassesItAsOneArgument) {
  // A user folder whose name a shell would expand; the fake xdg-open records how many arguments it got and the first.
  std::string odd = root + "/my data $(touch " + root + "/expanded) `x` ;";
  setenv("XDG_DATA_HOME", odd.c_str(), 1);
  forget();
  std::string bin = root + "/bin";
  write_file(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n%s\\n' \"$#\" \"$1\" > \"$TARVEX_RECORD\"\n");
  // The script must be executable to be found and run through PATH.
  std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
  std::string record = root + "/record";
  // Copied into a string because the setenv below may invalidate the pointer from getenv.
  std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // The fake's folder comes first, so it is found before any installed xdg-open.
  setenv("PATH", (bin + ":" + old_path).c_str(), 1);
  setenv("TARVEX_RECORD", record.c_str(), 1);
  open_user_folder();
  setenv("PATH", old_path.c_str(), 1);
  EXPECT_TRUE(std::filesystem::is_directory(odd + "/Tarvex"));
  // The record is read straight after the call, so this relies on open_user_folder returning only
  // once the opener has finished. "1" is the argument count: the spaces in the name did not split
  // it.
  EXPECT_EQ(read_whole_file(record), "1\n" + odd + "/Tarvex\n");
  // A shell that expanded the name would have run the touch and left this file.
  EXPECT_FALSE(std::filesystem::exists(root + "/expanded"));
}

// Replaces the global marker_archive_digest for one test at a time. The pointer then refers to the
// characters of the member expected, so TearDown must restore the saved one before the fixture is
// destroyed, or it would dangle.
class StartupCheckTest : public data_tree_test {
 protected:
  const char* saved_digest = marker_archive_digest;
  std::string expected;

  void TearDown() override {
    marker_archive_digest = saved_digest;
    data_tree_test::TearDown();
  }
  // Makes the expected digest that of the first MiB of bytes.
  void expect_marker(const std::string& bytes) {
    ripemd160_context c;
    ripemd160_init(&c);
    // Shorter contents are hashed whole; the cap matters only above 1048576 bytes.
    ripemd160_update(&c, bytes.data(), std::min<size_t>(bytes.size(), 1048576));
    ripemd160_final(&c);
    static const char digits[] = "0123456789ABCDEF";
    expected.clear();
    for (uint8_t b : c.digest) expected += {digits[b >> 4], digits[b & 15]};
    // Taken only after the string is complete, since appending can move its characters.
    marker_archive_digest = expected.c_str();
  }
};

TEST_F(StartupCheckTest, JudgesALargeMarkerByItsFirstMibOnly) {
  // The 5000 extra bytes leave room to change one past the limit. The expected digest is computed
  // once, so each later edit is judged against the original contents.
  std::string marker = varied_text(1048576 + 5000);
  expect_marker(marker);
  write_file(data + "zzzz.saf", marker);
  EXPECT_EQ(startup_data_check(), 1);
  marker[1048576 + 10] ^= 1;  // past the first MiB: still the stock archive
  write_file(data + "zzzz.saf", marker);
  EXPECT_EQ(startup_data_check(), 1);
  marker[1048575] ^= 1;  // the last byte of the first MiB
  write_file(data + "zzzz.saf", marker);
  EXPECT_EQ(startup_data_check(), 0);
}

TEST_F(StartupCheckTest, AcceptsTheMarkerInTheUserFolderAndRefusesOtherContents) {
  std::string marker = "small marker archive";
  expect_marker(marker);
  EXPECT_EQ(startup_data_check(), 0);  // none anywhere
  // The check creates the user folder even when it finds no marker.
  EXPECT_TRUE(std::filesystem::is_directory(user));
  write_file(data + "zzzz.saf", "another archive of that name");
  EXPECT_EQ(startup_data_check(), 0);
  write_file(user + "zzzz.saf", marker);
  // The user folder is searched first, so its marker is accepted although the data folder still
  // holds a wrong one.
  EXPECT_EQ(startup_data_check(), 1);
  std::filesystem::remove(user + "zzzz.saf");
  std::filesystem::create_directories(user + "zzzz.saf");  // a folder of that name is no archive
  EXPECT_EQ(startup_data_check(), 0);
}

TEST_F(StartupCheckTest, NamesTheLogInTheUserFolderItCreates) {
  std::string log_path = user + "lastlog.txt";
  // Run in a child so that removing the variable and opening the log leave this process as it was;
  // the folder and the log file stay on disk for the parent to see.
  int status = run_in_child([&] {
    unsetenv("QUAV_LOGFILE");
    startup_data_check();
    quav_log("hello from the check\n");
    quav_log(nullptr);
    return read_whole_file(log_path).find("hello from the check") != std::string::npos ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(std::filesystem::is_directory(user));
}

}  // namespace
