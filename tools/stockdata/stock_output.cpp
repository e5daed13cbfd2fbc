// Writing the generated files below the output folder, and locale-free fixed-point number texts.
#include "tools/stockdata/stock_output.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

// The text and byte wrappers below pass their buffers here as pointer and size, so folder
// creation, error reports and the list of names are handled in one place.
int stock_write(stock_output* out, const std::string& name, const void* bytes, size_t size) {
  fs::path path = fs::path(out->root) / name;
  std::error_code ec;
  // The error code is not examined here; a folder that could not be made shows up when the open
  // below fails.
  fs::create_directories(path.parent_path(), ec);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::fprintf(stderr, "stockdata: cannot create %s\n", path.c_str());
    out->failed = 1;
    return 0;
  }
  // An empty file skips fwrite, as an empty vector may hand over a null pointer; written then
  // stays 0 and equals size.
  size_t written = size ? std::fwrite(bytes, 1, size, f) : 0;
  // Closing flushes what is still buffered, so a full disk may show up only in this result.
  int closed = std::fclose(f);
  if (written != size || closed != 0) {
    std::fprintf(stderr, "stockdata: cannot write %s\n", path.c_str());
    out->failed = 1;
    return 0;
  }
  out->names.push_back(name);
  return 1;
}

int stock_write_text(stock_output* out, const std::string& name, const std::string& text) {
  return stock_write(out, name, text.data(), text.size());
}

int stock_write_bytes(stock_output* out, const std::string& name, const std::vector<uint8_t>& bytes) {
  return stock_write(out, name, bytes.data(), bytes.size());
}

std::string fixed(double value, int decimals) {
  char buffer[64];
  // With 3 decimals, -0.0004 comes out as "-0.000" and loses its sign below, while -0.001 keeps
  // it.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  std::string text(buffer, result.ptr);
  // "-0.000" and the like: the sign of a value that rounds to zero carries no information.
  if (!text.empty() && text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::string fixed3(const float v[3], int decimals) {
  return fixed(v[0], decimals) + " " + fixed(v[1], decimals) + " " + fixed(v[2], decimals);
}
