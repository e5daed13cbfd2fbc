// The stock data generator's output folder, its file writing, and the number formatting every text file shares.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Where the generated files go. Every writer names its files relative to the root with "/" separators; the
// archive packer later takes the folder as it stands.
struct stock_output {
  std::string root;                // the folder, ending in "/"
  std::vector<std::string> names;  // every file written, in writing order
  int failed;                      // 1 once any write failed; the generator then exits with 1
};

// Writes one file below the root (creating its folders), replacing an older one. 1 when written whole; a failure
// is reported on standard error and marks the output failed.
int stock_write(stock_output* out, const std::string& name, const void* bytes, size_t size);
int stock_write_text(stock_output* out, const std::string& name, const std::string& text);
int stock_write_bytes(stock_output* out, const std::string& name, const std::vector<uint8_t>& bytes);

// A decimal number with exactly `decimals` digits after the point, independent of the locale; negative zero is
// written as zero so that a file never depends on how a value near 0 was rounded.
std::string fixed(double value, int decimals);

// Three numbers joined by blanks, each as fixed(value, decimals).
std::string fixed3(const float v[3], int decimals);
