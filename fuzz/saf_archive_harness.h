// One fuzz input through the archive reader: the bytes as a ".saf" file, its members checked and read.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "base/array.h"
#include "base/data_folders.h"
#include "base/file_index.h"
#include "base/saf_archive.h"
#include "base/stream.h"

// Reads the header; an accepted one must give members that lie inside the file with safe names, and each member
// must read as exactly its size. Always returns 0.
inline int fuzz_saf_archive(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
  if (!f) return 0;
  growable_array members = array_create(sizeof(file_index_entry));
  int accepted = saf_archive_read(f, "fuzz.saf", static_cast<int64_t>(size), 7, &members);
  if (!accepted && members.count != 0) std::abort();
  for (int32_t i = 0; i < members.count; ++i) {
    file_index_entry& e = static_cast<file_index_entry*>(members.data)[i];
    if (e.size < 0 || e.offset < 0 || e.offset + e.size > static_cast<int64_t>(size) || e.priority != 7) std::abort();
    if (!e.name[0] || !data_name_is_safe(e.name)) std::abort();
    FILE* member_file = fmemopen(bytes.data(), bytes.size(), "rb");
    if (!member_file) std::abort();
    stream s;
    if (std::fseek(member_file, static_cast<long>(e.offset), SEEK_SET) != 0 ||
        !stream_attach(&s, member_file, e.offset, static_cast<uint32_t>(e.size), 0, 0))
      std::abort();  // a plain member always attaches
    uint8_t buffer[512];
    uint64_t total = 0;
    while (uint32_t got = stream_read(&s, buffer, sizeof buffer)) total += got;
    if (total != static_cast<uint64_t>(e.size)) std::abort();
    stream_close(&s);
    std::free(e.path);
    std::free(e.name);
  }
  array_free(&members);
  std::fclose(f);
  return 0;
}
