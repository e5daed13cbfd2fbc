// Scratch data and user folders for one test: ZV_HOME and XDG_DATA_HOME point into a fresh folder named after it,
// or XDG_DATA_HOME alone with ZV_HOME at a given data folder.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/data_folders.h"
#include "base/file_index.h"
#include "support/child_process.h"

// Makes the running test's scratch folder "<suite>.<test>" (*root), its data folder root + "/data/" (*data, also
// ZV_HOME) and points XDG_DATA_HOME at root + "/xdg"; the search folders and the file index are rebuilt on their
// next use.
inline void scratch_data_enter(std::string* root, std::string* data) {
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  *root = scratch_dir(std::string(info->test_suite_name()) + "." + info->name());
  *data = *root + "/data/";
  std::filesystem::create_directories(*data);
  setenv("XDG_DATA_HOME", (*root + "/xdg").c_str(), 1);
  setenv("ZV_HOME", data->c_str(), 1);
  file_index_forget();
  search_dirs_forget();
}

// Points ZV_HOME at data_folder (a folder that exists, such as the build's data) and XDG_DATA_HOME at a fresh
// scratch folder scratch_dir(name), which it returns for scratch_data_leave; the search folders and the file index
// are rebuilt on their next use.
inline std::string scratch_user_enter(const std::string& name, const char* data_folder) {
  const std::string user = scratch_dir(name);
  setenv("ZV_HOME", data_folder, 1);
  setenv("XDG_DATA_HOME", user.c_str(), 1);
  file_index_forget();
  search_dirs_forget();
  return user;
}

// Forgets the search folders and the file index, clears both variables and removes the scratch folder.
inline void scratch_data_leave(const std::string& root) {
  file_index_forget();
  search_dirs_forget();
  unsetenv("XDG_DATA_HOME");
  unsetenv("ZV_HOME");
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
}
