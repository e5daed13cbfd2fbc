// The file index: a scan of the search folders, the members of their ".saf" archives, sorting, lookup and the name list.
#include "base/file_index.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/array.h"
#include "base/data_folders.h"
#include "base/heap_sort.h"
#include "base/saf_archive.h"
#include "base/xmalloc.h"
#include "platform/host/host_folders.h"

// Collects loose files from the search folders, sorts them, then appends the members of the
// archives found among them and sorts again. Loose files take their folder's number as priority
// and archives take the numbers after those, so a loose file hides an archive member of the same
// name. Lookup is a binary search that relies on this order, and the name list borrows its texts
// from the entries. The file_index array and index_built change together, in file_index_build and
// file_index_forget.
growable_array file_index;

namespace {

bool index_built = false;
const char** names_list = nullptr;  // distinct names, then null; null when not built or not allocated

inline int fold(char c) {  // A-Z lowered, every byte taken as a signed character
  signed char b = static_cast<signed char>(c);
  return b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b;
}

int32_t compare_names(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int d = fold(*a) - fold(*b);
    // When one name is a prefix of the other, its terminating 0 makes the difference, so the loop
    // never runs past either end.
    if (d != 0 || *a == 0) return d;
  }
}

bool ends_with_saf(const char* name) {
  size_t n = std::strlen(name);
  // A file named just ".saf" does not count as an archive.
  return n > 4 && compare_names(name + n - 4, ".saf") == 0;
}

char* copy_text(const char* text) {
  size_t n = std::strlen(text) + 1;
  char* out = static_cast<char*>(xmalloc(n));
  std::memcpy(out, text, n);
  return out;
}

struct folder_id {
  uint64_t device, inode;
};

void collect_name(void* context, const char* name) { static_cast<std::vector<std::string>*>(context)->push_back(name); }

// Adds every regular file below dir (a path without its trailing "/"); folders already open on the way down are
// passed over, so a link back up cannot loop.
void scan_dir(const std::string& dir, size_t name_start, int32_t priority, std::vector<folder_id>& way_down) {
  std::vector<std::string> names;
  if (!host_list_directory(dir.empty() ? "/" : dir.c_str(), collect_name, &names)) return;
  for (const std::string& name : names) {
    std::string path = dir + "/" + name;
    host_file_status status;
    // Entries whose status cannot be read are skipped and the scan goes on.
    if (!host_stat(path.c_str(), &status)) continue;
    if (status.kind == HOST_FILE_DIRECTORY) {
      bool seen = false;
      // way_down holds only the folders between the search folder and here, so a folder reached
      // through two separate links is scanned both times.
      for (const folder_id& id : way_down) seen = seen || (id.device == status.device && id.inode == status.inode);
      if (seen) continue;
      way_down.push_back({status.device, status.inode});
      scan_dir(path, name_start, priority, way_down);
      way_down.pop_back();
    } else if (status.kind == HOST_FILE_REGULAR) {
      // Larger files are still listed, with their size capped at the int32_t maximum.
      int32_t size = status.size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(status.size);
      // For search folder "/data/", name_start is 6, so "/data/maps/a.txt" is named "maps/a.txt".
      file_index_entry entry = {copy_text(path.c_str()), copy_text(path.c_str() + name_start), 0, size, priority};
      // The index owns both texts only once the append succeeds.
      if (!array_append(&file_index, &entry)) {
        std::free(entry.path);
        std::free(entry.name);
      }
    }
  }
}

// Only the first loose_count entries are visited, so an archive stored inside another archive is
// not opened.
void read_archives(int32_t loose_count, int32_t first_priority) {
  int32_t priority = first_priority;
  for (int32_t i = 0; i < loose_count; ++i) {
    const file_index_entry* entry = file_index_at(i);
    if (!ends_with_saf(entry->name)) continue;
    // The number is used up even if the archive cannot be opened. With two search folders, the
    // first archive in index order gets 2 and the next gets 3.
    int32_t archive_priority = priority++;
    const char* path = entry->path;  // stays valid while the array grows
    FILE* f = host_open_regular(path, "rb");
    if (!f) continue;
    int64_t size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    if (size >= 0 && std::fseek(f, 0, SEEK_SET) == 0) saf_archive_read(f, path, size, archive_priority, &file_index);
    std::fclose(f);
  }
}

void sort_index() {
  heap_sort(file_index.data, file_index.count, sizeof(file_index_entry), file_index_compare);
}

}  // namespace

int32_t file_index_compare(const void* a, const void* b) {
  const file_index_entry* x = static_cast<const file_index_entry*>(a);
  const file_index_entry* y = static_cast<const file_index_entry*>(b);
  int32_t d = compare_names(x->name, y->name);
  if (d != 0) return d;
  if (x->priority != y->priority) return x->priority < y->priority ? -1 : 1;
  return std::strcmp(x->name, y->name);
}

int file_index_build() {
  // A failed name list is not retried: later calls return 0 again, though the index itself is
  // filled and can be searched.
  if (index_built) return names_list != nullptr;
  index_built = true;
  file_index = array_create(sizeof(file_index_entry));
  int32_t dirs = search_dir_count();
  for (int32_t i = 0; i < dirs; ++i) {
    std::string dir = search_dir(i);
    size_t name_start = dir.size();
    while (!dir.empty() && dir.back() == '/') dir.pop_back();
    std::vector<folder_id> way_down;
    host_file_status status;
    // Entering the search folder itself lets scan_dir recognise a link that leads back to it.
    if (host_stat(dir.empty() ? "/" : dir.c_str(), &status)) way_down.push_back({status.device, status.inode});
    scan_dir(dir, name_start, i, way_down);
  }
  // This first sort fixes the order in which archives get their priorities, so it does not depend
  // on how the folders were listed.
  sort_index();
  read_archives(file_index.count, dirs);
  sort_index();

  // Equal names are neighbours after sorting, so counting the first of each group gives the list's
  // length.
  int32_t distinct = 0;
  for (int32_t i = 0; i < file_index.count; ++i)
    if (i == 0 || compare_names(file_index_at(i)->name, file_index_at(i - 1)->name) != 0) ++distinct;
  names_list = static_cast<const char**>(std::malloc((static_cast<size_t>(distinct) + 1) * sizeof(char*)));
  if (!names_list) return 0;
  int32_t n = 0;
  for (int32_t i = 0; i < file_index.count; ++i)
    if (i == 0 || compare_names(file_index_at(i)->name, file_index_at(i - 1)->name) != 0)
      names_list[n++] = file_index_at(i)->name;
  names_list[n] = nullptr;
  return 1;
}

int32_t file_index_find(const char* name) {
  int32_t count = index_built ? file_index.count : 0;
  if (count == 0) return -1;
  int32_t lo = 0, hi = count;
  // Narrows to two neighbours: entries before lo sort below name, and those from hi on do not. The
  // step after the loop decides whether lo itself is too low.
  while (lo + 1 < hi) {
    int32_t mid = lo + (hi - lo) / 2;
    if (compare_names(name, file_index_at(mid)->name) > 0) lo = mid;
    else hi = mid;
  }
  if (compare_names(name, file_index_at(lo)->name) > 0) ++lo;
  if (lo >= count || compare_names(name, file_index_at(lo)->name) != 0) return -1;
  // Of entries with that name and the same best priority, the exact spelling comes first.
  int32_t priority = file_index_at(lo)->priority;
  for (int32_t i = lo; i < count; ++i) {
    const file_index_entry* e = file_index_at(i);
    // Stops at the first worse priority, so an exact spelling there does not beat a
    // better-priority entry in other case.
    if (e->priority != priority || compare_names(name, e->name) != 0) break;
    if (std::strcmp(name, e->name) == 0) return i;
  }
  return lo;
}

const char* const* file_list() {
  file_index_build();
  return names_list;
}

void file_index_forget() {
  // file_index holds a created array only after a build, so an unbuilt index is left untouched.
  if (index_built) {
    for (int32_t i = 0; i < file_index.count; ++i) {
      std::free(file_index_at(i)->path);
      std::free(file_index_at(i)->name);
    }
    array_free(&file_index);
  }
  // Frees only the array of pointers; the names were freed with their entries, so a list obtained
  // earlier from file_list is no longer usable.
  std::free(names_list);
  names_list = nullptr;
  index_built = false;
}
