// Host folder and file services: the local data folder, the program's own file, directory listing, file status,
// opening only regular files, and showing a folder in the desktop's file browser.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// The folder for the user's local application data, without a trailing "/": $XDG_DATA_HOME when it is an absolute
// path, else $HOME/.local/share. Returns its length, or 0 when neither is known or it does not fit in size - 1 bytes.
size_t host_local_data_folder(char* out, size_t size);

// The running program's file (its full path). Returns its length, or 0 when unknown or when it needs size or more bytes.
size_t host_program_file(char* out, size_t size);

enum host_file_kind : int32_t { HOST_FILE_MISSING = 0, HOST_FILE_REGULAR = 1, HOST_FILE_DIRECTORY = 2, HOST_FILE_OTHER = 3 };

struct host_file_status {
  int32_t kind;     // host_file_kind; symbolic links are followed
  int64_t size;     // bytes of a regular file, else 0
  uint64_t device;  // with inode: identifies a directory, so a scan can tell it has been there
  uint64_t inode;
};

// The status of path, following links; kind HOST_FILE_MISSING (and 0) when it cannot be read.
int host_stat(const char* path, host_file_status* status);

// Calls visit for every entry of the directory except "." and ".."; 0 when it cannot be listed.
int host_list_directory(const char* path, void (*visit)(void* context, const char* name), void* context);

// Creates one directory (mode 0777 before the umask); 1 when it was made, 0 when it exists or cannot be made.
int host_make_directory(const char* path);

// fopen for regular files only: a directory, FIFO, device or socket is refused (null) without blocking on it.
// Modes "r", "w", "a" with optional "+", "b" and "x" as the standard library reads them.
FILE* host_open_regular(const char* path, const char* mode);

// Creates path exclusively (it must not exist) for binary writing, and reading too when read_too; null when it
// exists or cannot be made.
FILE* host_create_new(const char* path, bool read_too = false);

// Removes a file; 1 when it is gone.
int host_remove_file(const char* path);

// Flushes f's buffer and asks the system to put its data on disk; 1 when both succeeded.
int host_commit_file(FILE* f);

// Starts "xdg-open" with path as its one argument (no shell) and waits for it; 1 when it ran and reported success.
int host_show_in_file_browser(const char* path);
