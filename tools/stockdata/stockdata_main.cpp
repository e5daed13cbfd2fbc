// The stock data generator.
//
//   stockdata FOLDER
//     Empties FOLDER and writes every stock data file into it (fonts, HUD, sky, shapes, models, skins, sounds and
//     the track "rabbithill"); the same program gives the same bytes on every machine.
//   stockdata --digests ARCHIVE FOLDER HEADER
//     Writes HEADER with the RIPEMD-160 of the first MiB of ARCHIVE (the marker archive the start-up check looks
//     for) and of the seven stock shape files of FOLDER in their order (the digest online play requires), each as
//     40 lower-case hex digits. HEADER is left untouched when it already says the same.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "base/ripemd160.h"
#include "tools/stockdata/stock_assets.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t MARKER_BYTES = 1048576;

std::string hex(const uint8_t digest[RIPEMD160_DIGEST_SIZE]) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (int i = 0; i < RIPEMD160_DIGEST_SIZE; ++i) {
    text += digits[digest[i] >> 4];
    text += digits[digest[i] & 15];
  }
  return text;
}

int read_file(const fs::path& path, std::vector<char>* bytes, size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return 0;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (bytes->size() > limit) bytes->resize(limit);
  return 1;
}

int write_digests(const char* archive, const char* folder, const char* header) {
  std::vector<char> bytes;
  if (!read_file(archive, &bytes, MARKER_BYTES)) {
    std::fprintf(stderr, "stockdata: cannot read %s\n", archive);
    return 1;
  }
  ripemd160_context marker;
  ripemd160_init(&marker);
  ripemd160_update(&marker, bytes.data(), bytes.size());
  ripemd160_final(&marker);
  ripemd160_context shapes;
  ripemd160_init(&shapes);
  for (const char* name : stock_shape_files) {
    if (!read_file(fs::path(folder) / name, &bytes, static_cast<size_t>(-1))) {
      std::fprintf(stderr, "stockdata: cannot read the stock shape %s\n", name);
      return 1;
    }
    ripemd160_update(&shapes, bytes.data(), bytes.size());
  }
  ripemd160_final(&shapes);
  std::string text =
      "// Digests of the stock data this build generated (written by the stock data generator; do not edit).\n"
      "#pragma once\n\n"
      "// RIPEMD-160 of the first MiB of the marker archive \"zzzz.saf\".\n"
      "constexpr char STOCK_MARKER_ARCHIVE_DIGEST[] = \"" + hex(marker.digest) + "\";\n\n"
      "// RIPEMD-160 of the seven stock collision shape files, read one after the other.\n"
      "constexpr char STOCK_SHAPES_DIGEST[] = \"" + hex(shapes.digest) + "\";\n";
  std::vector<char> old;
  if (read_file(header, &old, static_cast<size_t>(-1)) && std::string(old.begin(), old.end()) == text) return 0;
  std::error_code ec;
  fs::create_directories(fs::path(header).parent_path(), ec);
  std::ofstream out(header, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::fprintf(stderr, "stockdata: cannot write %s\n", header);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--digests") return write_digests(argv[2], argv[3], argv[4]);
  if (argc != 2) {
    std::fprintf(stderr, "usage: stockdata FOLDER | stockdata --digests ARCHIVE FOLDER HEADER\n");
    return 1;
  }
  stock_output out{argv[1], {}, 0};
  std::error_code ec;
  fs::remove_all(out.root, ec);
  fs::create_directories(out.root, ec);
  if (ec) {
    std::fprintf(stderr, "stockdata: cannot create %s\n", argv[1]);
    return 1;
  }
  if (out.root.back() != '/') out.root += '/';
  int ok = write_fonts(&out) && write_hud(&out) && write_sky(&out) && write_shapes(&out) && write_models(&out) &&
           write_skins(&out) && write_sounds(&out) && write_track(&out) &&
           write_series(&out);
  return ok && !out.failed ? 0 : 1;
}
