// The lists start-up builds once: the tracks, the demos, the video modes, and the stock shape test.
#include "shell/startup_lists.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/file_index.h"
#include "base/intern.h"
#include "base/ripemd160.h"
#include "base/stream.h"
#include "base/xmalloc.h"
#include "platform/quav_display_modes.h"
#include "platform/quav_log.h"
#include "stock_digests.h"
#include "track/track_list.h"

// Builds the track, demo and video mode lists and hashes the stock shapes, leaving the results in
// globals. Each list builder assembles its list in locals, then frees the previous arrays and
// publishes the new ones, so it can run again. The file index has to be filled first, or the track
// and demo lists come out empty. Track and demo texts are interned or belong to the index, so only
// the pointer arrays are freed, while the video modes live in one block.
demo_list_record demo_list = {};
const char** video_mode_items = nullptr;
video_mode_size* video_mode_sizes = nullptr;
int32_t video_mode_count = 0;
int32_t stock_shapes_ok = 1;

namespace {

constexpr int32_t DESC_LINE_BYTES = 256;  // the most of a "desc" first line kept as a long name

// The length test comes first so that s + n - m cannot point before the start of a short name.
bool ends_with(const char* s, const char* tail) {
  size_t n = std::strlen(s), m = std::strlen(tail);
  return n >= m && std::memcmp(s + n - m, tail, m) == 0;
}

// The long name: the first line of "@folder/desc", bounded; the folder name when it cannot be opened.
const char* track_desc_line(const char* folder) {
  std::string name = std::string("@") + folder + "/desc";
  stream* s = file_open(name.c_str(), "rb");
  if (!s) return folder;
  char line[DESC_LINE_BYTES];
  int32_t n = 0;
  // Stops at 255 characters to leave room for the terminator. The test > 0 ends the line at the
  // end of the file and also at a zero byte. An empty first line gives an empty long name, not the
  // folder name.
  for (int c; n < DESC_LINE_BYTES - 1 && (c = stream_getc(s)) > 0 && c != '\r' && c != '\n';) line[n++] = char(c);
  line[n] = 0;
  file_close(s);
  // Interned because line is gone after the return, while the track list keeps the pointer.
  return intern_string(line);
}

// Byte-by-byte comparison with every byte lowered; the end of a name counts as 0.
int compare_lowered(const char* a, const char* b) {
  for (size_t i = 0;; ++i) {
    int x = std::tolower(static_cast<unsigned char>(a[i])), y = std::tolower(static_cast<unsigned char>(b[i]));
    // A shorter name leaves here when its 0 meets a letter of the other, so neither text is read
    // past its terminator: "ab" sorts before "abc".
    if (x != y) return x - y;
    if (x == 0) return 0;
  }
}

// The array one element longer; running out of memory is the system's stop.
template <typename T> T* grow(T* p, int32_t count) {
  // A null p makes realloc allocate afresh, which is how both lists start. The old pointer is
  // invalid afterwards, so callers must store the result.
  void* q = std::realloc(p, sizeof(T) * size_t(count > 0 ? count : 1));
  if (!q) out_of_memory_stop();
  return static_cast<T*>(q);
}

}  // namespace

int32_t track_list_build() {
  const char* const* names = file_list();
  int32_t count = 0;
  const char** folders = nullptr;
  const char** long_names = nullptr;
  static const char* const terrain_names[] = {"/terrain.hf", "/terrain.hf.gz", "/terrain.hf.scram",
                                              "/terrain.hf.gz.scram"};
  for (int32_t i = 0; names && names[i]; ++i) {
    const char* n = names[i];
    bool kept = false;
    for (const char* t : terrain_names) kept = kept || ends_with(n, t);
    if (!kept) continue;
    // Each accepted ending begins with "/", so a slash is always found; "tracks/hill/terrain.hf"
    // gives the folder "tracks/hill".
    const char* slash = std::strrchr(n, '/');
    std::string folder(n, slash);
    folders = grow(folders, count + 1);
    long_names = grow(long_names, count + 1);
    folders[count] = intern_string(folder.c_str());
    long_names[count] = track_desc_line(folders[count]);
    ++count;
  }
  // An exchange sort: each position takes the least long name of those after it.
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t j = i + 1; j < count; ++j) {
      if (compare_lowered(long_names[i], long_names[j]) > 0) {
        // Both arrays are swapped together, because entry i of one describes entry i of the other.
        std::swap(long_names[i], long_names[j]);
        std::swap(folders[i], folders[j]);
      }
    }
  }
  if (verbose_level >= 1) {
    for (int32_t i = 0; i < count; ++i) quav_log("%s -> %s\n", folders[i], long_names[i]);
  }
  std::free(track_list.folders);
  std::free(track_list.long_names);
  track_list = {folders, long_names, count, 0};
  return count;
}

int32_t demo_list_build() {
  const char* const* names = file_list();
  demo_list_record d = {};
  for (int32_t i = 0; names && names[i]; ++i) {
    const char* n = names[i];
    if (std::strncmp(n, "demos/", 6) != 0 || !ends_with(n, ".zvdemo")) continue;
    // The "demos/" test above guarantees a slash, so adding 1 is valid. Cutting at the last dot
    // keeps earlier ones: "demos/a.b.zvdemo" is shown as "a.b".
    const char* start = std::strrchr(n, '/') + 1;
    const char* dot = std::strrchr(start, '.');
    std::string display = dot ? std::string(start, dot) : std::string(start);
    d.names = grow(d.names, d.count + 1);
    d.display_names = grow(d.display_names, d.count + 1);
    // The index's own text is kept without a copy, so it must outlive this list.
    d.names[d.count] = n;
    d.display_names[d.count] = intern_string(display.c_str());
    ++d.count;
  }
  if (verbose_level >= 1) {
    for (int32_t i = 0; i < d.count; ++i) quav_log("%s -> %s\n", d.names[i], d.display_names[i]);
  }
  std::free(demo_list.names);
  std::free(demo_list.display_names);
  demo_list = d;
  return d.count;
}

void menu_build_video_mode_list() {
  const quav_display_mode* modes = quav_display_modes();
  // Starts at 2 for the fixed items, then counts the modes that share the first mode's depth. The
  // mode list ends at an entry whose width, height and depth are all 0.
  int32_t n = 2;
  if (modes && modes[0].width) {
    for (int32_t i = 0; modes[i].width || modes[i].height || modes[i].depth; ++i) n += modes[i].depth == modes[0].depth;
  }
  // Enough for two positive 32-bit numbers of ten digits, the "x" and the terminator: 10 + 1 + 10
  // + 1 = 22.
  constexpr size_t TEXT_ROOM = 22;
  // One block holds the sizes, then the item pointers, then the texts. Zeroing it gives the two
  // fixed items their 0 x 0 size.
  size_t bytes = sizeof(video_mode_size) * size_t(n) + sizeof(const char*) * size_t(n) + TEXT_ROOM * size_t(n);
  auto* block = static_cast<char*>(xmalloc(bytes));
  std::memset(block, 0, bytes);
  auto* sizes = reinterpret_cast<video_mode_size*>(block);
  auto* items = reinterpret_cast<const char**>(block + sizeof(video_mode_size) * size_t(n));
  char* text = block + (sizeof(video_mode_size) + sizeof(const char*)) * size_t(n);
  items[0] = "Default Fullscreen";
  items[1] = "Windowed";
  int32_t k = 2;
  if (n > 2) {
    for (int32_t i = 0; modes[i].width || modes[i].height || modes[i].depth; ++i) {
      // Must be the same test as in the counting pass, or k would run past the n entries
      // allocated.
      if (modes[i].depth != modes[0].depth) continue;
      char* t = text + TEXT_ROOM * size_t(k);
      std::snprintf(t, TEXT_ROOM, "%dx%d", modes[i].width, modes[i].height);
      items[k] = t;
      sizes[k] = {modes[i].width, modes[i].height};
      ++k;
    }
  }
  // The sizes sit at the start of the block, so this also frees the old item pointers and their
  // texts.
  std::free(video_mode_sizes);
  video_mode_sizes = sizes;
  video_mode_items = items;
  video_mode_count = n;
}

void check_stock_shapes() {
  static const char* const files[] = {"@generic_frame.shp",  "@generic_fork_upper.shp", "@generic_fork_lower.shp",
                                      "@generic_swingarm.shp", "@front_wheel.shp",     "@rear_wheel.shp",
                                      "@generic_rider.shp"};
  // One digest runs through all the files, so their order in the table matters. A file that cannot
  // be opened adds nothing to it.
  ripemd160_context state;
  ripemd160_init(&state);
  uint8_t block[1024];
  for (const char* name : files) {
    stream* s = file_open(name, "rb");
    if (!s) continue;
    for (uint32_t got; (got = stream_read(s, block, sizeof block)) > 0;) ripemd160_update(&state, block, got);
    file_close(s);
  }
  ripemd160_final(&state);
  const uint8_t* digest = state.digest;
  char text[41];
  // Each call writes two hex digits and a terminator, which the next call overwrites; 20 bytes
  // give 40 digits plus the last terminator.
  for (int i = 0; i < 20; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
  stock_shapes_ok = std::strcmp(text, STOCK_SHAPES_DIGEST) == 0;
}

void startup_lists_free() {
  std::free(track_list.folders);
  std::free(track_list.long_names);
  track_list = {nullptr, nullptr, 0, 0};
  std::free(demo_list.names);
  std::free(demo_list.display_names);
  demo_list = {};
  std::free(video_mode_sizes);
  video_mode_sizes = nullptr;
  // Pointed into the block just freed, so it is cleared without a free of its own.
  video_mode_items = nullptr;
  video_mode_count = 0;
}
