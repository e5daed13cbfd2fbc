// Enciphered files: the packer's output read back whole and in pieces, files the reader refuses or ends early,
// the key setting, and ".scram" files and members opened through streams.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/scram_reader.h"
#include "base/stream.h"
#include "data_tree.h"

namespace {

// Checks the reader of enciphered files against what the scram_pack tool produces. scram_bytes
// packs a string by way of scratch files, and decipher opens such bytes from memory and collects
// what the reader delivers, so a test compares the round trip with the original text or with the
// mark for a refused file. The key is a shared setting taken up when a reader is opened, so the
// test that changes it has to put the old one back. The last test stores the same kind of bytes as
// files and archive members and opens them by name.
const char* const other_key = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

int run_packer(const std::vector<std::string>& args) { return run_build_tool("scram_pack", args); }

// The packer's output for data, with the default key or the one given.
std::string scram_bytes(const std::string& data, const char* key = nullptr) {
  std::string dir = scratch_dir("scram_bytes");
  write_file(dir + "/in", data);
  std::vector<std::string> args;
  // The key option has to come before the two paths.
  if (key) args = {"-k", key};
  args.push_back(dir + "/in");
  args.push_back(dir + "/out");
  EXPECT_EQ(run_packer(args), 0);
  std::string out = read_whole_file(dir + "/out");
  std::filesystem::remove_all(dir);
  return out;
}

// What a reader over bytes delivers, reading in pieces of the given size; "<refused>" when it does not open.
std::string decipher(std::string bytes, uint32_t piece = 4096) {
  // The FILE reads straight from this function's own copy of the bytes. It is closed here whether
  // or not the reader opened, and only after the reader is freed.
  FILE* f = fmemopen(bytes.data(), bytes.size(), "rb");
  scram_reader* reader = scram_open(f);
  std::string out = "<refused>";
  if (reader) {
    out.clear();
    std::vector<char> buffer(piece);
    uint32_t got;
    while ((got = scram_read(reader, buffer.data(), piece)) > 0) {
      out.append(buffer.data(), got);
      // A short read already marks the end: 17 bytes in pieces of 7 come as 7, 7 and 3. When the
      // length is a multiple of the piece, the loop ends on a read of 0 instead.
      if (got < piece) break;
    }
    EXPECT_EQ(scram_read(reader, buffer.data(), piece), 0u) << "the end must stay the end";
    scram_free(reader);
  }
  std::fclose(f);
  return out;
}

TEST(ScramReader, PackedDataReadsBackAtEveryLengthAndPieceSize) {
  for (size_t length : {0, 1, 15, 16, 17, 31, 32, 33, 1000, 70000}) {
    std::string data = varied_text(length);
    std::string packed = scram_bytes(data);
    // Data is filled up to whole 16-byte blocks behind the header: 17 bytes take 32, 16 take 16,
    // and empty data leaves the header alone.
    EXPECT_EQ(packed.size(), SCRAM_HEADER_BYTES + (length + 15) / 16 * 16) << length;
    // Shorter data is not searched for, since an empty string would be found in anything and a few
    // bytes could turn up by chance.
    if (length >= 40) {
      EXPECT_EQ(packed.find(data.substr(0, 40)), std::string::npos) << "plain text shows";
    }
    for (uint32_t piece : {1u, 7u, 16u, 4096u}) {
      EXPECT_EQ(decipher(packed, piece), data) << "length " << length << ", pieces of " << piece;
    }
  }
}

TEST(ScramReader, PackingIsDeterministicAndDependsOnKeyAndContent) {
  std::string a = scram_bytes("same words");
  EXPECT_EQ(scram_bytes("same words"), a);
  // Both texts have 10 bytes, so the magic and the length in the first 16 bytes are the same.
  // Comparing from byte 16 on shows that the rest differs too.
  EXPECT_NE(scram_bytes("same word!").substr(16), a.substr(16));
  EXPECT_NE(scram_bytes("same words", other_key).substr(16), a.substr(16));
}

TEST(ScramReader, BadHeadersAndShortFilesAreRefused) {
  std::string data = varied_text(100);  // 7 blocks, the last one filled up with 12 zero bytes
  std::string good = scram_bytes(data);
  auto changed = [&](size_t at, char value) {
    std::string s = good;
    s[at] = value;
    return s;
  };
  // Puts a 64-bit length into bytes 8 to 15 of the header, lowest byte first.
  auto length_field = [&](uint64_t length) {
    std::string s = good;
    for (int i = 0; i < 8; ++i) s[8 + i] = static_cast<char>(length >> (8 * i));
    return s;
  };
  struct {
    const char* label;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"header cut", good.substr(0, SCRAM_HEADER_BYTES - 1)},
      {"last block cut", good.substr(0, good.size() - 1)},
      {"only the header", good.substr(0, SCRAM_HEADER_BYTES)},
      {"other magic", changed(0, 'X')},
      {"length changed", changed(8, static_cast<char>(good[8] ^ 1))},
      {"length beyond what a stream holds", length_field(SCRAM_MAX_LENGTH + 1)},
      {"huge length", length_field(~0ull)},
      {"vector changed", changed(16, static_cast<char>(good[16] ^ 0x80))},
      {"check block changed", changed(40, static_cast<char>(good[40] ^ 2))},
      {"other key", scram_bytes(data, other_key)},
  };
  for (auto& c : cases) EXPECT_EQ(decipher(c.bytes), "<refused>") << c.label;
  // The length in the header decides where the data ends, so bytes behind the last block are
  // ignored. Enciphered archive members need this, because other members follow them.
  EXPECT_EQ(decipher(good + "trailing bytes of the next member"), data);
}

TEST(ScramReader, DamagedLastBlockEndsTheDataBeforeIt) {
  std::string data = varied_text(100);
  std::string packed = scram_bytes(data);
  packed[packed.size() - 3] ^= 0x10;  // deciphers to garbage, so its zero filling no longer checks out
  // 100 bytes are six full blocks and 4 bytes in the seventh. The damage lies in the seventh, so
  // exactly 6 * 16 = 96 bytes come out, whether read singly or all at once.
  EXPECT_EQ(decipher(packed, 1), data.substr(0, 96));
  EXPECT_EQ(decipher(packed), data.substr(0, 96));
}

TEST(ScramReader, KeySettingChoosesTheKeyForReadersOpenedLater) {
  uint8_t built_in[32], other[32];
  // Saved first, so that the key in force before the test can be restored at its end.
  scram_get_key(built_in);
  uint8_t parsed[32];
  ASSERT_EQ(scram_parse_key(SCRAM_DEFAULT_KEY, parsed), 1);
  ASSERT_EQ(scram_parse_key(other_key, other), 1);
  // A key is exactly 64 hex digits: these are empty, too short, wrong in the first digit, and one
  // digit too long.
  for (const char* bad : {"", "0011", "g0112233445566778899aabbccddeeff00112233445566778899aabbccddeeff",
                          "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff0"}) {
    EXPECT_EQ(scram_parse_key(bad, parsed), 0) << bad;
  }
  std::string packed = scram_bytes("for other eyes", other_key);
  // Only EXPECT checks stand between here and the restoring call, so a failure cannot return early
  // and leave the other key set for later tests.
  scram_set_key(other);
  EXPECT_EQ(decipher(packed), "for other eyes");
  scram_set_key(built_in);
  EXPECT_EQ(decipher(packed), "<refused>");
}

class ScramStreamTest : public data_tree_test {};

// Everything a stream delivers, byte by byte, or "<null>" when the open fails.
std::string read_all(const char* name) {
  stream* s = file_open(name, "rb");
  if (!s) return "<null>";
  std::string out;
  for (int c; (c = stream_getc(s)) >= 0;) out += static_cast<char>(c);
  file_close(s);
  return out;
}

TEST_F(ScramStreamTest, EncipheredFilesAndMembersOpenThroughTheirFallbacks) {
  std::string text = varied_text(30000);
  std::string scram = scram_bytes(text);
  // Compressed first and enciphered afterwards, so the stream has to decipher before it
  // decompresses, as the name ".gz.scram" tells from right to left.
  std::string gz_scram = scram_bytes(gzip_bytes(text));
  struct file {
    std::string path, bytes;
  };
  struct {
    const char* label;
    std::vector<file> files;
    const char* name;
    std::string want;
  } cases[] = {
      {"plain path, enciphered", {{root + "/f.scram", scram}}, "f", text},
      {"plain path, enciphered gzip", {{root + "/f.gz.scram", gz_scram}}, "f", text},
      {"compressed beats enciphered", {{root + "/f.gz", gzip_bytes("gz")}, {root + "/f.scram", scram}}, "f", "gz"},
      {"refused enciphered file", {{root + "/f.scram", "TVSCRAM1 but nothing else"}}, "f", "<null>"},
      {"data name, enciphered", {{data + "f.scram", scram}}, "@f", text},
      {"member, enciphered, between others",
       {{data + "a.saf", saf_bytes({{"a", "first"}, {"f.scram", scram}, {"z", "last member"}})}}, "@f", text},
      {"member, enciphered gzip, before another",
       {{data + "a.saf", saf_bytes({{"f.gz.scram", gz_scram}, {"z", "last member"}})}}, "@f", text},
  };
  for (auto& c : cases) {
    // The cases reuse the same names with different contents, so what was learned about the data
    // tree is dropped and every variant of "f" removed before the next files are written. A
    // leftover "f.gz" would win over a later "f.scram".
    forget();
    std::filesystem::remove_all(root + "/f.gz");
    std::filesystem::remove_all(root + "/f.scram");
    std::filesystem::remove_all(root + "/f.gz.scram");
    std::filesystem::remove_all(data);
    for (auto& f : c.files) write_file(f.path, f.bytes);
    // Names with "@" are looked up in the data tree as they are; the others become paths below the
    // scratch folder.
    std::string name = c.name[0] == '@' ? c.name : root + "/" + c.name;
    EXPECT_EQ(read_all(name.c_str()), c.want) << c.label;
  }
}

}  // namespace
