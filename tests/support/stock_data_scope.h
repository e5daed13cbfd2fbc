// The build's stock data as the data folder and a scratch user folder for the running test.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/data_folders.h"
#include "base/file_index.h"
#include "support/child_process.h"

// ZV_HOME stays when set, else becomes the build's data folder; XDG_DATA_HOME points at a fresh folder named after
// the running test ("<suite>.<test>"), removed when the scope ends.
struct stock_data_scope {
  std::string root;
  stock_data_scope() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = scratch_dir(std::string(info->test_suite_name()) + "." + info->name());
    setenv("XDG_DATA_HOME", root.c_str(), 1);
    const char* home = std::getenv("ZV_HOME");
    const std::string data = home && home[0] ? home : std::string(TARVEX_BINARY_DIR) + "/data";
    setenv("ZV_HOME", data.c_str(), 1);
    search_dirs_forget();
    file_index_forget();
  }
  ~stock_data_scope() {
    unsetenv("XDG_DATA_HOME");
    search_dirs_forget();
    file_index_forget();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  // A file or folder of the user folder: root + "/Tarvex/" + name.
  std::string user_file(const char* name) const { return root + "/Tarvex/" + name; }
};
