// The lists start-up builds once: the tracks, the demos, the video modes, and the stock shape test.
#pragma once
#include <cstdint>

// Fills track_list (shell_services.h) from the file index: every folder holding a "terrain.hf" (or its ".gz",
// ".scram", ".gz.scram" forms), with the first line of its "desc" as long name (the folder name when there is no
// "desc"), sorted by long name ignoring case. Returns the count.
int32_t track_list_build();

// The demos: "demos/....zvdemo" names of the file index in index order and their display names (between the last
// "/" and the last ".").
struct demo_list_record {
  const char** names;          // count file names; null while empty
  const char** display_names;  // count display names, in the same order
  int32_t count;               // >= 0
  int32_t page;                // the Playback Race screen's page, 0 at start
};
extern demo_list_record demo_list;
int32_t demo_list_build();

// The "Video Mode" items: "Default Fullscreen", "Windowed", then "WxH" for each listed display mode of the first
// mode's depth; video_mode_sizes[i] is item i's size (0 x 0 for the first two).
struct video_mode_size {
  int32_t width;
  int32_t height;
};
extern const char** video_mode_items;     // video_mode_count texts
extern video_mode_size* video_mode_sizes;  // video_mode_count sizes
extern int32_t video_mode_count;           // >= 2 once built
void menu_build_video_mode_list();

// The digest of the seven stock shape files against the digest online play expects.
extern int32_t stock_shapes_ok;  // 1 when they match (initially 1)
void check_stock_shapes();

// Frees the lists (shutdown and tests).
void startup_lists_free();
