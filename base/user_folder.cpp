// Creating the user folder and handing it to the desktop's file browser.
#include "base/user_folder.h"

#include <string>

#include "base/data_folders.h"
#include "platform/host/host_folders.h"

void open_user_folder() {
  const char* dir = search_dir(0);
  if (!dir) return;
  make_path_directories(dir);
  std::string folder = dir;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  host_show_in_file_browser(folder.c_str());
}
