// Gzip members through streams: reads across window refills, header forms, refused headers, members inside
// archives, and damaged or cut data that must end with an error instead of looping or passing as good.
#include <gtest/gtest.h>

#include <string>

#include "base/stream.h"
#include "data_tree.h"

namespace {

// Data is packed with zlib, sometimes damaged on purpose, and read back through the stream
// functions. open_bytes() gives nullptr when the header is refused; faults behind the header show
// up only while reading, in the stream's damaged field. drain() therefore has to run before that
// field says anything about the data. Each opened stream is closed by the test, and open_bytes()
// writes the same file each time, so one stream is closed before the next is opened.
class GzipMemberTest : public data_tree_test {
 protected:
  // Asks for "f" while only "f.gz" exists, so the open has to find the packed file by itself.
  stream* open_bytes(const std::string& bytes) {
    write_file(root + "/f.gz", bytes);
    return file_open((root + "/f").c_str(), "rb");
  }
  // Reads the whole stream in pieces of the given size (0: byte by byte).
  static std::string drain(stream* s, uint32_t piece) {
    std::string out;
    if (piece == 0) {
      for (int c; (c = stream_getc(s)) >= 0;) out += static_cast<char>(c);
      return out;
    }
    std::string buffer(piece, '\0');
    // A short read counts as the end: 8 bytes read in pieces of 64 take one call. When the length
    // is a multiple of the piece, one more call returning 0 ends the loop.
    while (uint32_t got = stream_read(s, buffer.data(), piece)) {
      out.append(buffer, 0, got);
      if (got < piece) break;
    }
    return out;
  }
};

TEST_F(GzipMemberTest, ReadsInAnyPieceSizeAcrossWindowRefills) {
  std::string text = varied_text(200000);
  std::string packed = gzip_bytes(text);
  ASSERT_GT(packed.size(), 16384u * 2);  // several input refills too
  // The sizes include one below, at and above 32768, the largest deflate window, and 300000 asks
  // for more than the whole text.
  for (uint32_t piece : {0u, 1u, 7u, 1024u, 5000u, 32767u, 32768u, 32769u, 70000u, 300000u}) {
    stream* s = open_bytes(packed);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(drain(s, piece), text) << "piece " << piece;
    EXPECT_EQ(s->damaged, 0);
    EXPECT_EQ(s->position, text.size());
    file_close(s);
  }
  stream* s = open_bytes(packed);
  // Byte reads, a look ahead, a read spanning window refills and a line: each starts where the last one ended.
  std::string got;
  for (int i = 0; i < 100; ++i) got += static_cast<char>(stream_getc(s));
  // The look ahead must not move the position: the block read below starts at 100 too and ends at
  // 100 + 70000 = 70100.
  EXPECT_EQ(stream_peekc(s), static_cast<unsigned char>(text[100]));
  std::string block(70000, '\0');
  EXPECT_EQ(stream_read(s, block.data(), 70000), 70000u);
  got += block;
  EXPECT_EQ(got, text.substr(0, 70100));
  // Lines of this text have at most 5 + 8 + 17 = 30 characters, so the buffer holds a whole one.
  char line[64];
  EXPECT_EQ(std::string(stream_gets(s, line, sizeof line)), text.substr(70100, text.find('\n', 70100) + 1 - 70100));
  EXPECT_EQ(stream_getc(s), static_cast<unsigned char>(text[text.find('\n', 70100) + 1]));
  // With the newline at p, the line read stops at p + 1 and the single byte read after it at p +
  // 2.
  EXPECT_EQ(s->position, text.find('\n', 70100) + 2);
  file_close(s);
}

TEST_F(GzipMemberTest, HeaderFormsThatOpen) {
  gzip_options with_name, with_comment, with_both, with_extra, with_crc, with_all;
  with_name.name = "track.hf";
  with_comment.comment = "made by the editor";
  with_both.name = "a";
  with_both.comment = "b";
  // The explicit length keeps the zero byte, which would otherwise end the text after "AB\x04".
  with_extra.extra = std::string("AB\x04\x00wxyz", 8);
  with_crc.header_crc = true;
  with_all = with_both;
  with_all.extra = "XY\x00\x00";
  with_all.header_crc = true;
  for (const gzip_options* o : {&with_name, &with_comment, &with_both, &with_extra, &with_crc, &with_all}) {
    stream* s = open_bytes(gzip_bytes("payload\n", *o));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(drain(s, 64), "payload\n");
    EXPECT_EQ(s->damaged, 0);
    file_close(s);
  }
  std::string text_flag = gzip_bytes("t");
  text_flag[3] = 1;  // the text flag changes nothing
  stream* s = open_bytes(text_flag);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(drain(s, 0), "t");
  file_close(s);
}

TEST_F(GzipMemberTest, HeadersThatRefuseTheOpen) {
  std::string good = gzip_bytes("data");
  auto with = [&](size_t at, char byte) {
    std::string b = good;
    b[at] = byte;
    return b;
  };
  // Flag 4 announces an extra field, whose length FF 7F is 32767, low byte first, though only 3
  // bytes follow. "abc" is a separate literal because its letters are hex digits and would extend
  // the escape before them.
  std::string extra_past_end = std::string("\x1f\x8b\x08\x04", 4) + std::string(6, '\0') + "\xff\x7f" + "abc";
  // Flags 0x0a are 8 for a name and 2 for a header check; the data stops before the zero byte that
  // ends the name.
  std::string check_missing = std::string("\x1f\x8b\x08\x0a", 4) + std::string(6, '\0') + "name";  // ends in the name
  struct {
    const char* label;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"two bytes", "\x1f\x8b"},
      {"first magic byte", with(0, 0x1e)},
      {"second magic byte", with(1, 0x0b)},
      {"not deflate", with(2, 7)},
      {"reserved flag 32", with(3, 32)},
      {"reserved flag 64", with(3, 64)},
      {"reserved flag 128", with(3, static_cast<char>(128))},
      {"extra field past the data", extra_past_end},
      {"extra length cut", std::string("\x1f\x8b\x08\x04", 4) + std::string(6, '\0') + "\x05"},
      {"header check value missing", check_missing},
  };
  for (auto& c : cases) EXPECT_EQ(open_bytes(c.bytes), nullptr) << c.label;
}

TEST_F(GzipMemberTest, FirstMemberOnlyAndEmptyMembers) {
  stream* s = open_bytes(gzip_bytes("first member\n") + gzip_bytes("second member\n"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(drain(s, 100), "first member\n");
  EXPECT_EQ(s->damaged, 0);
  file_close(s);
  s = open_bytes(gzip_bytes(""));
  ASSERT_NE(s, nullptr);
  // An empty member ends at once like a failed one, so only the damaged field tells them apart.
  EXPECT_EQ(stream_getc(s), -1);
  EXPECT_EQ(s->damaged, 0);
  file_close(s);
}

TEST_F(GzipMemberTest, ArchiveMemberTakesNoBytesBeyondItsSize) {
  std::string text = varied_text(60000);
  std::string packed = gzip_bytes(text);
  write_file(data + "a.saf", saf_bytes({{"big.gz", packed}, {"after", "the next member"}}));
  stream* s = file_open("@big", "rb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(drain(s, 4096), text);
  EXPECT_EQ(s->compressed_count, packed.size());
  EXPECT_EQ(s->compressed_limit, packed.size());
  EXPECT_EQ(s->damaged, 0);
  file_close(s);
  // A member cut short by its header size ends as damaged without reading into the next member.
  forget();
  // The next member holds plenty of valid packed bytes, so a reader that ran past the limit would
  // show it in compressed_count.
  write_file(data + "a.saf", saf_bytes({{"big.gz", packed.substr(0, packed.size() / 2)}, {"after", packed}}));
  s = file_open("@big", "rb");
  ASSERT_NE(s, nullptr);
  std::string got = drain(s, 4096);
  EXPECT_LT(got.size(), text.size());
  EXPECT_EQ(s->damaged, 1);
  EXPECT_EQ(s->compressed_count, packed.size() / 2);
  file_close(s);
}

TEST_F(GzipMemberTest, DamagedOrCutDataEndsWithAnError) {
  std::string text = varied_text(30000);
  std::string good = gzip_bytes(text);
  size_t n = good.size();
  // The mask is not zero, so the byte always changes. At 10, the first byte after the plain
  // header, it turns block type 2 into 3, which deflate reserves. The last 8 bytes are the CRC-32
  // and then the length, so n - 8 hits the first and n - 2 the second.
  auto flipped = [&](size_t at) {
    std::string b = good;
    b[at] = static_cast<char>(b[at] ^ 0x5a);
    return b;
  };
  struct {
    const char* label;
    std::string bytes;
  } cases[] = {
      {"only the header", good.substr(0, 10)},
      {"cut in the deflate data", good.substr(0, n / 2)},
      {"cut in the trailer", good.substr(0, n - 3)},
      {"no trailer", good.substr(0, n - 8)},
      {"CRC-32 wrong", flipped(n - 8)},
      {"length wrong", flipped(n - 2)},
      {"deflate data damaged", flipped(n / 3)},
      {"block type damaged", flipped(10)},
  };
  for (auto& c : cases) {
    // Piece 0 goes through stream_getc and 5000 through stream_read, so both ways of reading must
    // notice the damage.
    for (uint32_t piece : {0u, 5000u}) {
      stream* s = open_bytes(c.bytes);
      ASSERT_NE(s, nullptr) << c.label;
      std::string got = drain(s, piece);
      EXPECT_EQ(s->damaged, 1) << c.label << " piece " << piece;
      // This holds even where only the trailer is bad, so the reader may not hand out all the text
      // before it has checked the trailer.
      EXPECT_NE(got, text) << c.label;  // never a whole, silently good stream
      EXPECT_EQ(stream_getc(s), -1) << c.label;
      EXPECT_EQ(stream_read(s, &got[0], 1), 0u) << c.label;
      file_close(s);
    }
  }
}

}  // namespace
