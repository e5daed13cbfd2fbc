// Opening and closing streams: data names, plain paths, the compressed and enciphered fallbacks, backups and renames.
#include "base/stream.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/data_folders.h"
#include "base/file_index.h"
#include "base/gzip_member.h"
#include "base/scram_reader.h"
#include "platform/host/host_file_writer.h"
#include "platform/host/host_folders.h"
#include "platform/quav_log.h"

namespace {

// Compared with strlen or size, so the terminating zero is not counted: a joined path of 511 bytes
// passes and one of 512 is refused.
constexpr size_t MAX_JOINED_PATH = 511;    // longest search-folder path a data name may make
constexpr size_t MAX_BACKUP_PATH = 1000;   // longest path that "~" keeps backups of
constexpr size_t MAX_FALLBACK_PATH = 1022; // longest path with a ".gz"/".scram" ending that is tried
constexpr int MAX_BACKUPS = 9999;
constexpr size_t COPY_PIECE = 65536;

// The variants a read-only open tries after the name itself, in order, with the flags each sets.
struct fallback_variant {
  const char* ending;
  int32_t is_gzip;
  int32_t is_enciphered;
};
// The order matters twice. A path open takes the first variant that opens, and the index lookup in
// open_name keeps the earlier one on equal priority. The endings also grow in length, which lets
// open_path stop at the first that is too long.
constexpr fallback_variant fallbacks[4] = {{"", 0, 0}, {".gz", 1, 0}, {".scram", 0, 1}, {".gz.scram", 1, 1}};

// "rb" passes; "r+b" and "wb" do not, so an update open counts as a write and gets no fallbacks.
bool reads_only(const char* mode) { return std::strchr(mode, 'r') && !std::strchr(mode, '+'); }

// Only overwrites the fields and releases nothing, so it must not run on a record that still owns
// a file, reader or path. The two big buffers keep their old bytes; equal output_read and next_out
// mark the window as empty.
void clear_record(stream* s) {
  s->file = nullptr;
  s->base_offset = 0;
  s->length_limit = STREAM_WHOLE_FILE;
  s->position = 0;
  s->pushed_back = -1;
  s->is_gzip = 0;
  s->is_enciphered = 0;
  s->compressed_limit = 0;
  s->compressed_count = 0;
  s->at_end = 0;
  std::memset(&s->inflate_state, 0, sizeof s->inflate_state);
  // Must follow the memset, which has just nulled next_out; the inline byte read compares it with
  // output_read on plain streams too.
  s->inflate_state.next_out = s->output_buffer;
  s->output_read = s->output_buffer;
  s->enciphered_reader = nullptr;
  s->gzip_crc = 0;
  s->gzip_length = 0;
  s->damaged = 0;
  s->replace_path = nullptr;
  s->temp_path = nullptr;
  s->writer = nullptr;
}

// Copies the file at path into the first free "path.~N~"; 1 when there is nothing to keep or the copy is complete.
int keep_backup(const char* path) {
  FILE* old_file = host_open_regular(path, "rb");
  if (!old_file) return 1;
  int ok = 0;
  // Gaps are filled: with ".~1~" and ".~3~" present the copy becomes ".~2~". When all the numbers
  // are taken ok stays 0, and the caller then refuses the write.
  for (int n = 1; n <= MAX_BACKUPS; ++n) {
    std::string name = std::string(path) + ".~" + std::to_string(n) + "~";
    host_file_status status;
    if (host_stat(name.c_str(), &status)) continue;
    FILE* backup = host_create_new(name.c_str());
    if (!backup) break;
    static char piece[COPY_PIECE];
    ok = 1;
    for (;;) {
      size_t got = std::fread(piece, 1, sizeof piece, old_file);
      if (got > 0 && std::fwrite(piece, 1, got, backup) != got) ok = 0;
      // A short read means the end or an error; the ferror test after the loop tells them apart.
      if (got < sizeof piece || !ok) break;
    }
    if (std::ferror(old_file)) ok = 0;
    if (!host_commit_file(backup)) ok = 0;
    if (std::fclose(backup) != 0) ok = 0;
    // A partial copy is removed so it cannot pass for a backup or use up a number.
    if (!ok) host_remove_file(name.c_str());
    break;
  }
  std::fclose(old_file);
  return ok;
}

// Opens a temporary beside path for a replacing write; the record remembers both names for the close.
FILE* open_replacement(stream* s, const char* path, const char* mode) {
  host_file_status status;
  if (host_stat(path, &status)) {
    if (status.kind != HOST_FILE_REGULAR) return nullptr;  // never replace a directory, FIFO or device
    if (std::strchr(mode, 'x')) return nullptr;
  }
  bool read_too = std::strchr(mode, '+') != nullptr;
  static unsigned serial = 0;
  for (int tries = 0; tries < 100; ++tries) {
    // The serial goes up on each try and is kept between calls, so two replacements open at once
    // in this process get different names.
    std::string temp = std::string(path) + ".~new" + std::to_string(++serial) + "~";
    FILE* f = host_create_new(temp.c_str(), read_too);
    if (!f) {
      if (host_stat(temp.c_str(), &status)) continue;  // a leftover of the same name: try the next number
      return nullptr;
    }
    // The record owns both copies from here; stream_close frees them, and a non-null temp_path is
    // what tells it to rename.
    s->replace_path = strdup(path);
    s->temp_path = strdup(temp.c_str());
    if (!s->replace_path || !s->temp_path) {
      std::fclose(f);
      host_remove_file(temp.c_str());
      std::free(s->replace_path);
      std::free(s->temp_path);
      s->replace_path = s->temp_path = nullptr;
      return nullptr;
    }
    return f;
  }
  return nullptr;
}

int open_path(stream* s, const char* path, const char* mode, bool in_place);
int open_name(stream* s, const char* name, const char* mode, bool in_place);

}  // namespace

int stream_attach(stream* s, FILE* f, int64_t offset, uint32_t limit, int32_t gzip, int32_t enciphered) {
  clear_record(s);
  s->file = f;
  s->base_offset = offset;
  s->length_limit = limit;
  s->is_gzip = gzip;
  s->is_enciphered = enciphered;
  if (enciphered) {
    s->enciphered_reader = scram_open(f);
    if (!s->enciphered_reader) {
      std::fclose(f);
      clear_record(s);
      return 0;
    }
  }
  // Comes after the enciphered reader is set up, because a stream with both flags takes its gzip
  // bytes from that reader.
  if (gzip && !stream_gzip_begin(s)) {
    if (s->enciphered_reader) scram_free(s->enciphered_reader);
    std::fclose(f);
    // Drops the pointers just freed or closed, so closing the failed record later does not release
    // them twice.
    clear_record(s);
    return 0;
  }
  return 1;
}

int stream_open_path(stream* s, const char* path, const char* mode) { return open_path(s, path, mode, false); }
int stream_open(stream* s, const char* name, const char* mode) { return open_name(s, name, mode, false); }
int stream_open_recording(stream* s, const char* name) { return open_name(s, name, "wb", true); }

namespace {

// Opens one plain path; a "w" write goes to a temporary that replaces path at close, unless in_place.
int open_path(stream* s, const char* path, const char* mode, bool in_place) {
  clear_record(s);
  bool read_only = reads_only(mode);
  size_t length = std::strlen(path);
  if (!read_only) make_path_directories(path);
  const char* open_mode = mode;
  if (mode[0] == '~') {
    open_mode = mode + 1;
    // The backup is taken before anything opens the file for writing, since an in-place "w"
    // empties it. A path too long or a failed copy fails the whole open.
    if (length > MAX_BACKUP_PATH || !keep_backup(path)) return 0;
  }
  if (read_only) {
    std::string candidate;
    for (const fallback_variant& v : fallbacks) {
      // The bare name is exempt from the limit. With a path of 1019 bytes ".gz" makes 1022 and is
      // tried, while ".scram" makes 1025 and ends the loop.
      if (length + std::strlen(v.ending) > MAX_FALLBACK_PATH && v.ending[0]) break;
      candidate = std::string(path) + v.ending;
      // The first candidate that opens settles the result: if stream_attach then fails, the later
      // endings are not tried for this path.
      if (FILE* f = host_open_regular(candidate.c_str(), open_mode))
        return stream_attach(s, f, 0, STREAM_WHOLE_FILE, v.is_gzip, v.is_enciphered);
    }
    return 0;
  }
  // Only modes starting with "w" go through a temporary; "a" and "r+" work on the existing
  // contents and so open the file itself.
  FILE* f = open_mode[0] == 'w' && !in_place ? open_replacement(s, path, open_mode)
                                              : host_open_regular(path, open_mode);
  if (!f) return 0;
  s->file = f;
  return 1;
}

// Opens a data name or a plain path as stream_open does; in_place as for open_path.
int open_name(stream* s, const char* name, const char* mode, bool in_place) {
  clear_record(s);
  file_index_build();
  if (name[0] != '@') return open_path(s, name, mode, in_place);
  const char* data_name = name + 1;
  if (!data_name_is_safe(data_name)) return 0;
  // Each folder is tried with every ending before the next one, so a ".gz" in an earlier folder
  // wins over a plain file in a later one.
  for (int32_t i = 0; const char* dir = search_dir(i); ++i) {
    char* path = path_join(dir, data_name);
    int ok = path && std::strlen(path) <= MAX_JOINED_PATH && open_path(s, path, mode, in_place);
    std::free(path);
    if (ok) return 1;
  }
  // Writes stop here, so an archive member is never opened for writing.
  if (!reads_only(mode)) return 0;

  // No loose file of that spelling: the index holds other spellings and the archive members.
  int32_t best = -1;
  const fallback_variant* best_variant = nullptr;
  for (const fallback_variant& v : fallbacks) {
    std::string variant = std::string(data_name) + v.ending;
    int32_t at = file_index_find(variant.c_str());
    if (at < 0) continue;
    // The lower priority number wins: a plain entry at 5 loses to a ".gz" entry at 3, but at 3
    // each the plain one stays.
    if (best < 0 || file_index_at(at)->priority < file_index_at(best)->priority) {
      best = at;
      best_variant = &v;
    }
  }
  if (best < 0) return 0;
  const file_index_entry* entry = file_index_at(best);
  FILE* f = host_open_regular(entry->path, "rb");
  if (!f) return 0;
  // stream_attach expects the file to stand at the stream's first byte already.
  if (std::fseek(f, static_cast<long>(entry->offset), SEEK_SET) != 0) {
    std::fclose(f);
    return 0;
  }
  return stream_attach(s, f, entry->offset, static_cast<uint32_t>(entry->size), best_variant->is_gzip,
                      best_variant->is_enciphered);
}

}  // namespace

stream* file_open(const char* name, const char* mode) {
  // The memory is uninitialised; open_name clears the record before anything reads it.
  stream* s = static_cast<stream*>(std::malloc(sizeof(stream)));
  if (!s) return nullptr;
  if (!stream_open(s, name, mode)) {
    std::free(s);
    return nullptr;
  }
  return s;
}

stream* file_open_recording(const char* name) {
  stream* s = static_cast<stream*>(std::malloc(sizeof(stream)));
  if (!s) return nullptr;
  if (!stream_open_recording(s, name)) {
    std::free(s);
    return nullptr;
  }
  return s;
}

// The writer thread must stop first because it writes to the same FILE, and the reader goes before
// the file it reads from. The fields are reset on the way, so a second close finds nothing to do
// and returns 1.
int stream_close(stream* s) {
  int ok = 1;
  if (s->writer && !host_file_writer_stop(s->writer)) ok = 0;  // its failed write also set the file's error flag
  s->writer = nullptr;
  if (s->is_gzip) stream_gzip_end(s);
  s->output_read = s->inflate_state.next_out;  // nothing is left for the inline byte read
  if (s->enciphered_reader) scram_free(s->enciphered_reader);
  s->enciphered_reader = nullptr;
  if (s->file) {
    if (s->temp_path) {
      // The error flag is sticky, so it also reports a write that failed long before the close.
      // The rename waits until commit and fclose have both succeeded, as fclose can still fail on
      // buffered bytes.
      if (std::ferror(s->file) || !host_commit_file(s->file)) ok = 0;
      if (std::fclose(s->file) != 0) ok = 0;
      if (ok && std::rename(s->temp_path, s->replace_path) != 0) ok = 0;
      if (!ok) {
        host_remove_file(s->temp_path);
        quav_log("Could not write '%.900s'; the old file is kept\n", s->replace_path);
      }
    } else {
      if (std::ferror(s->file)) ok = 0;
      if (std::fclose(s->file) != 0) ok = 0;
    }
  }
  std::free(s->replace_path);
  std::free(s->temp_path);
  s->replace_path = s->temp_path = nullptr;
  s->file = nullptr;
  s->is_gzip = 0;
  s->is_enciphered = 0;
  return ok;
}

int stream_write_behind(stream* s) {
  // A second thread on the same file is refused, as are gzip and enciphered streams, which only
  // read.
  if (!s->file || s->writer || s->is_gzip || s->is_enciphered) return 0;
  s->writer = host_file_writer_start(s->file);
  return s->writer != nullptr;
}

int file_close(stream* s) {
  int ok = stream_close(s);
  std::free(s);
  return ok;
}

int file_rename(const char* old_name, const char* new_name) {
  std::string paths[2];
  const char* names[2] = {old_name, new_name};
  // Both names are resolved and checked before the rename, so a bad second name changes nothing on
  // disk. The length limit covers plain paths as well as "@" names.
  for (int i = 0; i < 2; ++i) {
    const char* name = names[i];
    if (name[0] == '@') {
      const char* dir = search_dir(0);
      if (!dir || !data_name_is_safe(name + 1)) return 0;
      char* joined = path_join(dir, name + 1);
      if (!joined) return 0;
      paths[i] = joined;
      std::free(joined);
    } else {
      paths[i] = name;
    }
    if (paths[i].size() > MAX_JOINED_PATH) return 0;
  }
  return std::rename(paths[0].c_str(), paths[1].c_str()) == 0;
}
