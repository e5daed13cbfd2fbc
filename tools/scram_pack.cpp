// The enciphered-file packer: writes a file in the layout the game's ".scram" reader takes (base/scram_reader.h).
//
//   scram_pack [-k HEX] INPUT OUTPUT
//
// Enciphers INPUT with the game's key (the build setting TARVEX_SCRAM_KEY, else the built-in default), or with the
// 64 hex digits after -k. The output is deterministic: the initialisation vector is the CBC-MAC of the data under
// the key, so the same input always gives the same bytes. OUTPUT is written beside its final name and renamed into
// place only when complete.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "base/aes256.h"
#include "base/scram_reader.h"

namespace fs = std::filesystem;

namespace {

int fail(const std::string& text) {
  std::fprintf(stderr, "scram_pack: %s\n", text.c_str());
  return 1;
}

// The data with its header fields and chaining: returns the whole enciphered file.
std::vector<uint8_t> encipher(const std::vector<uint8_t>& data, const uint8_t key[32]) {
  aes256_context cipher;
  aes256_key_setup(&cipher, key);
  uint64_t length = data.size();
  size_t blocks = (data.size() + 15) / 16;
  std::vector<uint8_t> padded(data);
  padded.resize(blocks * 16, 0);

  std::vector<uint8_t> out(SCRAM_HEADER_BYTES + padded.size());
  std::memcpy(out.data(), SCRAM_MAGIC, 8);
  for (int i = 0; i < 8; ++i) out[8 + i] = static_cast<uint8_t>(length >> (8 * i));

  // Initialisation vector: CBC-MAC over the header fields and the data, from a zero vector.
  uint8_t mac[16];
  std::memcpy(mac, out.data(), 16);
  aes256_encrypt_block(&cipher, mac);
  for (size_t b = 0; b < blocks; ++b) {
    for (int i = 0; i < 16; ++i) mac[i] ^= padded[16 * b + i];
    aes256_encrypt_block(&cipher, mac);
  }
  std::memcpy(out.data() + 16, mac, 16);

  // Check block, then the data, chained on from it.
  uint8_t chain[16];
  for (int i = 0; i < 16; ++i) chain[i] = out[i] ^ mac[i];
  aes256_encrypt_block(&cipher, chain);
  std::memcpy(out.data() + 32, chain, 16);
  for (size_t b = 0; b < blocks; ++b) {
    for (int i = 0; i < 16; ++i) chain[i] ^= padded[16 * b + i];
    aes256_encrypt_block(&cipher, chain);
    std::memcpy(out.data() + SCRAM_HEADER_BYTES + 16 * b, chain, 16);
  }
  aes256_wipe(&cipher);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  uint8_t key[32];
  scram_get_key(key);
  int arg = 1;
  if (arg + 1 < argc && std::strcmp(argv[arg], "-k") == 0) {
    if (!scram_parse_key(argv[arg + 1], key)) return fail("the key after -k must be 64 hex digits");
    arg += 2;
  }
  if (argc - arg != 2) return fail("usage: scram_pack [-k HEX] INPUT OUTPUT");
  fs::path input = argv[arg];
  fs::path output = argv[arg + 1];

  std::error_code ec;
  if (!fs::is_regular_file(input, ec)) return fail(input.string() + " is not a regular file");
  std::ifstream in(input, std::ios::binary);
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.eof() && in.fail()) return fail("cannot read " + input.string());
  if (data.size() > SCRAM_MAX_LENGTH) return fail(input.string() + " is larger than a stream can deliver");

  std::vector<uint8_t> file = encipher(data, key);
  fs::path temporary = output;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    out.close();
    if (!out) {
      fs::remove(temporary, ec);
      return fail("cannot write " + temporary.string());
    }
  }
  fs::rename(temporary, output, ec);
  if (ec) {
    fs::remove(temporary, ec);
    return fail("cannot rename " + temporary.string() + " to " + output.string());
  }
  return 0;
}
