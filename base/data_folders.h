// The search folders the game's data is found in (the user folder, then the data folder) and path helpers over them.
#pragma once
#include <cstdint>

constexpr int32_t MAX_SEARCH_DIRS = 2;

// Search folder i as a text ending in "/" (0 is the user folder when there is one); null when i < 0 or i >= the count.
// The first call builds the list.
const char* search_dir(int32_t i);
int32_t search_dir_count();  // entries in the list, building it first when needed
// The user folder (then search folder 0) as a text ending in "/"; null when the machine gives none. Saves write
// only below it, never into the data folder.
const char* user_folder_dir();

// A new heap text: a then b, every "\" turned into "/" and every run of "/" reduced to one; null when either is null.
char* path_join(const char* a, const char* b);

// Creates every directory on path: the text before each "/" (a run of "/" counts once). Existing directories and
// failures are ignored; paths of 1024 characters or more are left alone.
void make_path_directories(const char* path);

// 1 when a data name (the text after "@", or an archive member's name) stays inside its folder: it does not begin
// with "/" or "\" and has no ".." part between separators.
int data_name_is_safe(const char* name);

// Frees the list so the next call rebuilds it from the environment (tests only).
void search_dirs_forget();
