// Host folder and file services over POSIX, /proc and the desktop's xdg-open.
#include "platform/host/host_folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Wraps POSIX calls so that callers see lengths, 1 or 0, or a FILE pointer, with failure as 0 or
// null. Paths are copied into the caller's buffer whole or not at all. The two opening functions
// get a descriptor first, because the flags and checks they need come before a stream exists, and
// then hand it to fdopen.
extern char** environ;

namespace {

size_t copy_out(const char* a, const char* b, char* out, size_t size) {
  size_t la = std::strlen(a), lb = std::strlen(b);
  // The 1 is for the closing zero: "/home/u" (7) with "/.local/share" (13) needs a size of 21.
  // When it is too small, out is left untouched.
  if (la + lb + 1 > size) return 0;
  std::memcpy(out, a, la);
  std::memcpy(out + la, b, lb);
  out[la + lb] = 0;
  return la + lb;
}

}  // namespace

size_t host_local_data_folder(char* out, size_t size) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return copy_out(xdg, "", out, size);  // relative values are to be ignored
  const char* home = std::getenv("HOME");
  if (home && home[0]) return copy_out(home, "/.local/share", out, size);
  return 0;
}

size_t host_program_file(char* out, size_t size) {
  if (size < 2) return 0;
  ssize_t n = readlink("/proc/self/exe", out, size);
  // readlink adds no terminator and cuts a long path silently, so n equal to size may mean a cut
  // path and leaves no room for the zero.
  if (n <= 0 || static_cast<size_t>(n) >= size) return 0;
  out[n] = 0;
  return static_cast<size_t>(n);
}

int host_stat(const char* path, host_file_status* status) {
  *status = {};
  struct stat st;
  if (stat(path, &st) != 0) return 0;
  if (S_ISREG(st.st_mode)) {
    status->kind = HOST_FILE_REGULAR;
    status->size = st.st_size;
  } else {
    status->kind = S_ISDIR(st.st_mode) ? HOST_FILE_DIRECTORY : HOST_FILE_OTHER;
  }
  status->device = st.st_dev;
  status->inode = st.st_ino;
  return 1;
}

int host_list_directory(const char* path, void (*visit)(void* context, const char* name), void* context) {
  DIR* dir = opendir(path);
  if (!dir) return 0;
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    // The name lies in readdir's own storage, so visit must copy it if it is needed after
    // returning.
    visit(context, name);
  }
  closedir(dir);
  return 1;
}

int host_make_directory(const char* path) { return mkdir(path, 0777) == 0; }

FILE* host_open_regular(const char* path, const char* mode) {
  int access = 0, create = 0;
  // Truncation waits until fstat has shown a regular file, instead of going into the open as
  // O_TRUNC.
  bool truncate = false;
  switch (mode[0]) {
    case 'r': access = O_RDONLY; break;
    case 'w': access = O_WRONLY; create = O_CREAT; truncate = true; break;
    case 'a': access = O_WRONLY; create = O_CREAT | O_APPEND; break;
    default: errno = EINVAL; return nullptr;
  }
  // The mode for fdopen keeps the first letter and "+"; "x" has already acted through O_EXCL, so
  // "w+bx" becomes "w+".
  char plain_mode[4] = {mode[0], 0, 0, 0};
  int at = 1;
  for (const char* m = mode + 1; *m; ++m) {
    if (*m == '+') {
      access = O_RDWR;
      if (at < 3) plain_mode[at++] = '+';
    } else if (*m == 'x') {
      create |= O_EXCL;
    }
  }
  // O_NONBLOCK keeps a FIFO from holding the open; it is cleared again once the file is known to be regular.
  int fd = open(path, access | create | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    // Set after close, which may change errno itself.
    errno = EISDIR;
    return nullptr;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || (truncate && ftruncate(fd, 0) != 0)) {
    close(fd);
    return nullptr;
  }
  FILE* f = fdopen(fd, plain_mode);
  // A failed fdopen does not take over the descriptor, so it is closed here; otherwise fclose on
  // the stream closes it.
  if (!f) close(fd);
  return f;
}

FILE* host_create_new(const char* path, bool read_too) {
  int fd = open(path, (read_too ? O_RDWR : O_WRONLY) | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, read_too ? "w+b" : "wb");
  if (!f) close(fd);
  return f;
}

int host_remove_file(const char* path) { return unlink(path) == 0; }

int host_commit_file(FILE* f) {
  // fsync sees only what the kernel holds, so the stream's buffer has to go first.
  if (std::fflush(f) != 0) return 0;
  return fsync(fileno(f)) == 0;
}

int host_show_in_file_browser(const char* path) {
  char program[] = "xdg-open";
  char* argv[] = {program, const_cast<char*>(path), nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return 0;
  int status = 0;
  // A signal can interrupt the wait; trying again collects the child's status and leaves no
  // zombie.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return 0;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
