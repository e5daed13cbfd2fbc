// Finding the marker archive among the search folders by the digest of its first MiB, after naming the log.
#include "base/startup_check.h"

#include <cstdio>
#include <string>

#include "base/data_folders.h"
#include "base/ripemd160.h"
#include "platform/host/host_folders.h"
#include "platform/quav_log.h"

#include "stock_digests.h"  // written with the stock data this build generated

const char* marker_archive_digest = STOCK_MARKER_ARCHIVE_DIGEST;

namespace {

constexpr long MARKER_BYTES = 1048576;  // only the first MiB is digested
constexpr size_t MAX_LOG_NAMING = 1023;

bool marker_matches(const std::string& path) {
  FILE* f = host_open_regular(path.c_str(), "rb");
  if (!f) return false;
  ripemd160_context context;
  ripemd160_init(&context);
  unsigned char piece[256];
  long left = MARKER_BYTES;
  while (left > 0) {
    size_t got = std::fread(piece, 1, sizeof piece, f);
    if (got == 0) break;
    if (static_cast<long>(got) > left) got = static_cast<size_t>(left);
    ripemd160_update(&context, piece, got);
    left -= static_cast<long>(got);
  }
  ripemd160_final(&context);
  std::fclose(f);
  return digest_matches_hex(marker_archive_digest, context.digest) == 1;
}

}  // namespace

int startup_data_check() {
  if (const char* user = search_dir(0)) {
    make_path_directories(user);
    std::string naming = std::string("QUAV_LOGFILE=") + user + "lastlog.txt";
    if (naming.size() > MAX_LOG_NAMING) naming.resize(MAX_LOG_NAMING);
    // A naming line is taken as a file name, never expanded as a format (see quav_log).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
    quav_log(naming.c_str());
#pragma GCC diagnostic pop
  }
  for (int32_t i = 0; const char* dir = search_dir(i); ++i)
    if (marker_matches(std::string(dir) + "zzzz.saf")) return 1;
  return 0;
}
