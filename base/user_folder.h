// Showing the user folder (search folder 0) in the desktop's file browser, for "--open-home".
#pragma once

// Creates the user folder and every folder above it, then shows it in the file browser. Does nothing without a
// search folder.
void open_user_folder();
