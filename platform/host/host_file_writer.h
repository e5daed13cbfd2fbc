// A thread of its own that writes the bytes handed to it to an open file, so that the hand-over costs the caller no
// system call: the thread wakes every HOST_FILE_WRITER_PERIOD_MS, writes what was handed over since, in order, and
// flushes it to the kernel, where it stays if the process dies.
#pragma once
#include <cstddef>
#include <cstdio>

struct host_file_writer;

// The longest bytes wait before the thread writes them: half a 128 Hz game tick, so that a recording cut off by a
// crash loses at most its last tick, while a thread waking this often costs little. (Waking it at each hand-over
// would cost the caller about as much as the write it saves.)
constexpr int HOST_FILE_WRITER_PERIOD_MS = 4;
constexpr size_t HOST_FILE_WRITER_BACKLOG = 1u << 22;  // bytes waiting at most; a hand-over past it waits for room

// Starts the thread on f, which it alone writes to until the stop; f's own buffer is flushed first. Null when the
// thread cannot start (f is then as it was).
host_file_writer* host_file_writer_start(FILE* f);
// Copies n bytes for the thread; they follow the bytes handed over before. Waits only while the backlog is full.
void host_file_writer_hand(host_file_writer* w, const void* bytes, size_t n);
// Waits until every byte handed over is written and flushed; 1 when every write and flush so far succeeded.
int host_file_writer_wait(host_file_writer* w);
// 1 when no write or flush has failed so far (it may not yet have tried the latest bytes).
int host_file_writer_ok(const host_file_writer* w);
// Writes what is left, joins the thread and frees the record (f stays open, its error flag set by a failed write);
// 1 when every write and flush succeeded. Null does nothing and gives 1.
int host_file_writer_stop(host_file_writer* w);
