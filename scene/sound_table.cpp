// Reading "SOUNDTABLE" files and their sample files; the list of loaded tables and the sample cache.
#include "scene/sound_table.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/array.h"
#include "base/intern.h"
#include "base/message_line.h"
#include "base/stream.h"
#include "base/stream_scanf.h"
#include "base/xmalloc.h"

namespace {

// One sample file read once.
struct sound_sample {
  // Interned so that the cache entry does not depend on the caller's string, which may be a local
  // buffer as in read_cell.
  const char* name;  // interned file name
  // Owned by the cache. Table cells only borrow this pointer, and several cells may share it.
  float* samples;    // count values from the heap
  int32_t count;     // >= 1
};

sound_table* loaded_tables = nullptr;  // newest first
growable_array sample_cache = {};      // of sound_sample; data null until the first sample file

void show_error_reading(const char* name) {
  char text[600];
  std::snprintf(text, sizeof text, "Error reading '%.512s'", name);
  show_message(text);
}

// text_format takes row and column first, then the name if there is one; a null name selects the
// form with two arguments.
void show_cell_error(int32_t row, int32_t column, const char* text_format, const char* name) {
  char text[700];
  if (name)
    std::snprintf(text, sizeof text, text_format, row, column, name);
  else
    std::snprintf(text, sizeof text, text_format, row, column);
  show_message(text);
}

// Reads the samples of one open file: pairs of bytes, low byte first, up to the first incomplete pair.
float* read_samples(stream* s, int32_t* count) {
  growable_array values = array_create(sizeof(float));
  uint8_t bytes[4096];
  // Lives outside the read loop because a read may end on an odd byte, leaving the pair to be
  // completed by the next read.
  int32_t carry = -1;  // a low byte waiting for its high byte
  for (;;) {
    uint32_t got = stream_read(s, bytes, sizeof bytes);
    if (got == 0) break;
    for (uint32_t i = 0; i < got && values.count < SOUND_SAMPLE_MAX; ++i) {
      if (carry < 0) {
        carry = bytes[i];
        continue;
      }
      // Going through 16 bits restores the sign: bytes 00 80 form 0x8000, which is -32768 and
      // becomes -1.0, while FF 7F becomes just under 1.0.
      int16_t v = static_cast<int16_t>(static_cast<uint16_t>(carry | (bytes[i] << 8)));
      float f = static_cast<float>(v) / 32768.0f;
      if (!array_append(&values, &f)) out_of_memory_stop();
      carry = -1;
    }
    if (values.count >= SOUND_SAMPLE_MAX) break;
  }
  *count = values.count;
  if (values.count == 0) {
    array_free(&values);
    return nullptr;
  }
  // The array's storage passes to the caller, so it is not freed here.
  return static_cast<float*>(values.data);
}

// Cell (row, column) of a table being read: remap list, period and sample file.
bool read_cell(stream* s, sound_table_cell* cell, int32_t row, int32_t column) {
  // The text of a cell is its remap entries, a closing -1, the period and the file name. Entries
  // are collected raw because the period that bounds them comes after them.
  growable_array remap = array_create(sizeof(int32_t));
  for (;;) {
    int32_t entry = 0;
    if (stream_scanf(s, "%d", &entry) != 1) {
      show_cell_error(row, column, "(%d, %d) Bad remap entry", nullptr);
      array_free(&remap);
      return false;
    }
    if (entry == -1) break;
    if (!array_append(&remap, &entry)) out_of_memory_stop();
  }
  float period = 0;
  char file[1024] = "";
  int got = stream_scanf(s, "%f %1023s", &period, file);
  const float* samples = nullptr;
  int32_t count = 0;
  // A period below one cycle, or beyond what the cycle counter can count, cannot divide the samples.
  if (got == 2 && period >= 1.0f && period < 2147483648.0f) samples = sound_sample_load(file, &count);
  if (!samples) {
    show_cell_error(row, column, "(%d, %d) Error reading '%.512s'", got == 2 ? file : "");
    array_free(&remap);
    return false;
  }
  cell->samples = samples;
  cell->sample_count = count;
  // The fraction is dropped, so 735.5 becomes 735. The range check above keeps this at 1 or more,
  // which the modulo below relies on.
  cell->period = static_cast<int32_t>(period);
  cell->remap_count = remap.count;
  cell->remap = nullptr;
  if (remap.count > 0) {
    // The cell takes over the list's storage, and sound_table_free releases it.
    cell->remap = static_cast<int32_t*>(remap.data);
    // Unsigned arithmetic keeps each index within 0..period - 1, so with a period of 100 an entry
    // of 250 becomes 50.
    const uint32_t p = static_cast<uint32_t>(cell->period);
    for (int32_t i = 0; i < remap.count; ++i)
      cell->remap[i] = static_cast<int32_t>(static_cast<uint32_t>(cell->remap[i]) % p);
  } else {
    array_free(&remap);
  }
  return true;
}

// Parses the header, the row keys, the column keys and then the cells row by row. Returns null on
// failure; the caller reports the table's name, after any message about a single cell.
sound_table* read_table(stream* s, const char* name) {
  int32_t rows = 0, columns = 0;
  if (stream_scanf(s, "SOUNDTABLE %d %d", &rows, &columns) != 2) return nullptr;
  // These limits also protect the fixed key arrays below and keep rows * columns small.
  if (rows < 1 || rows > SOUND_TABLE_MAX_KEYS || columns < 1 || columns > SOUND_TABLE_MAX_KEYS) return nullptr;
  float row_keys[SOUND_TABLE_MAX_KEYS], column_keys[SOUND_TABLE_MAX_KEYS];
  for (int32_t r = 0; r < rows; ++r)
    if (stream_scanf(s, "%f", &row_keys[r]) != 1) return nullptr;
  for (int32_t c = 0; c < columns; ++c)
    if (stream_scanf(s, "%f", &column_keys[c]) != 1) return nullptr;

  const size_t name_bytes = std::strlen(name) + 1;
  sound_table* t = static_cast<sound_table*>(xmalloc(sizeof(sound_table)));
  t->rows = rows;
  t->columns = columns;
  t->next = nullptr;
  t->cells = static_cast<sound_table_cell*>(xmalloc(sizeof(sound_table_cell) * static_cast<size_t>(rows * columns)));
  // Zeroed so that a failure part way can hand the table to sound_table_free: cells not yet read
  // have a null remap, which free ignores.
  std::memset(t->cells, 0, sizeof(sound_table_cell) * static_cast<size_t>(rows * columns));
  char* copy = static_cast<char*>(xmalloc(name_bytes));
  std::memcpy(copy, name, name_bytes);
  t->name = copy;
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < columns; ++c) {
      sound_table_cell* cell = &t->cells[r * columns + c];
      if (!read_cell(s, cell, r, c)) {
        sound_table_free(t);
        return nullptr;
      }
      cell->row_key = row_keys[r];
      cell->column_key = column_keys[c];
    }
  return t;
}

}  // namespace

sound_table* sound_table_read(stream* s, const char* name) {
  sound_table* t = read_table(s, name);
  if (!t) show_error_reading(name);
  return t;
}

void sound_table_free(sound_table* table) {
  if (!table) return;
  // The samples are left alone because they belong to the cache and other tables may use them.
  for (int32_t i = 0; i < table->rows * table->columns; ++i) std::free(table->cells[i].remap);
  std::free(table->cells);
  std::free(const_cast<char*>(table->name));
  std::free(table);
}

const sound_table* sound_table_load(const char* name) {
  for (sound_table* t = loaded_tables; t; t = t->next)
    if (std::strcmp(t->name, name) == 0) return t;
  stream* s = file_open(name, "rb");
  if (!s) {
    show_error_reading(name);
    return nullptr;
  }
  sound_table* t = sound_table_read(s, name);
  file_close(s);
  if (!t) return nullptr;
  // Linked in only once fully read, so the list never holds a partial table.
  t->next = loaded_tables;
  loaded_tables = t;
  return t;
}

const float* sound_sample_load(const char* name, int32_t* count) {
  for (int32_t i = 0; i < sample_cache.count; ++i) {
    const sound_sample& cached = array_get<sound_sample>(&sample_cache, i);
    if (std::strcmp(cached.name, name) == 0) {
      *count = cached.count;
      return cached.samples;
    }
  }
  stream* s = file_open(name, "rb");
  // Failures are not cached, so a later request opens the file again. No message is shown here;
  // read_cell reports it with the cell's position.
  if (!s) return nullptr;
  sound_sample loaded;
  loaded.samples = read_samples(s, &loaded.count);
  file_close(s);
  if (!loaded.samples) return nullptr;
  loaded.name = intern_string(name);
  if (!sample_cache.data) sample_cache = array_create(sizeof(sound_sample));
  // Growing the cache may move its records, but the sample blocks are separate allocations, so
  // pointers already held by cells stay valid.
  if (!array_append(&sample_cache, &loaded)) out_of_memory_stop();
  *count = loaded.count;
  return loaded.samples;
}

void sound_tables_free_all() {
  while (loaded_tables) {
    // Taken first because freeing the table destroys its link.
    sound_table* next = loaded_tables->next;
    sound_table_free(loaded_tables);
    loaded_tables = next;
  }
  // Each file has one cache entry, so its samples are freed once however many cells pointed at
  // them.
  for (int32_t i = 0; i < sample_cache.count; ++i) std::free(array_get<sound_sample>(&sample_cache, i).samples);
  array_free(&sample_cache);
}
