// Byte, line and block reads, look-ahead, the end of archive members, seeking and the writes.
#include <gtest/gtest.h>

#include <string>

#include "base/stream.h"
#include "base/stream_scanf.h"
#include "data_tree.h"

namespace {

class StreamIoTest : public data_tree_test {
 protected:
  std::string member_a = std::string(100, 'a');
  // Opens member "a" (100 bytes) of an archive in which "b" follows it.
  stream* open_member() {
    write_file(data + "m.saf", saf_bytes({{"a", member_a}, {"b", "bbbbbbbbbb"}}));
    return file_open("@a", "rb");
  }
  stream* open_text(const std::string& text) {
    write_file(root + "/t", text);
    return file_open((root + "/t").c_str(), "rb");
  }
};

TEST_F(StreamIoTest, GetcStaysAtTheEnd) {
  stream* s = open_text("ab");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(stream_getc(s), 'a');
  EXPECT_EQ(stream_getc(s), 'b');
  for (int i = 0; i < 3; ++i) EXPECT_EQ(stream_getc(s), -1);
  EXPECT_EQ(s->position, 2u);
  file_close(s);
}

TEST_F(StreamIoTest, GetsReturnsLinesPiecesAndThenNull) {
  stream* s = open_text("first\n\nabcdefghij\xff" "last");
  ASSERT_NE(s, nullptr);
  char line[8] = "unset";
  EXPECT_EQ(stream_gets(s, line, 1), line);  // room for nothing but the zero byte
  EXPECT_STREQ(line, "");
  EXPECT_STREQ(stream_gets(s, line, sizeof line), "first\n");
  EXPECT_STREQ(stream_gets(s, line, sizeof line), "\n");
  EXPECT_STREQ(stream_gets(s, line, sizeof line), "abcdefg");  // a long line comes in pieces
  EXPECT_STREQ(stream_gets(s, line, sizeof line), "hij\xff" "las");
  EXPECT_STREQ(stream_gets(s, line, sizeof line), "t");
  EXPECT_EQ(stream_gets(s, line, sizeof line), nullptr);
  EXPECT_STREQ(line, "t");  // left as it was
  file_close(s);
}

TEST_F(StreamIoTest, ReadAfterPeekDeliversTheLookedAtByte) {
  stream* s = open_text("xyz");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(stream_peekc(s), 'x');
  EXPECT_EQ(stream_peekc(s), 'x');
  EXPECT_EQ(s->position, 1u);
  char buffer[8] = {};
  EXPECT_EQ(stream_read(s, buffer, 8), 3u);
  EXPECT_STREQ(buffer, "xyz");
  EXPECT_EQ(stream_peekc(s), -1);
  EXPECT_EQ(stream_read(s, buffer, 8), 0u);
  EXPECT_EQ(stream_read(s, buffer, 0), 0u);
  file_close(s);
}

TEST_F(StreamIoTest, ArchiveMemberEndsAtItsSize) {
  stream* s = open_member();
  ASSERT_NE(s, nullptr);
  char buffer[150];
  EXPECT_EQ(stream_read(s, buffer, 60), 60u);
  EXPECT_EQ(stream_read(s, buffer, 150), 40u);
  EXPECT_EQ(stream_getc(s), -1);
  EXPECT_EQ(stream_peekc(s), -1);
  file_close(s);
  s = file_open("@a", "rb");
  char line[200];
  EXPECT_EQ(std::string(stream_gets(s, line, sizeof line)), member_a);  // no line feed: stops at the member's end
  file_close(s);
}

TEST_F(StreamIoTest, SeekWithinAMember) {
  stream* s = open_member();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(stream_seek(s, 100), 0);
  EXPECT_EQ(stream_seek(s, 99), 1);
  EXPECT_EQ(stream_getc(s), 'a');
  EXPECT_EQ(stream_getc(s), -1);
  EXPECT_EQ(stream_peekc(s), -1);
  EXPECT_EQ(stream_seek(s, 10), 1);  // drops the pushed-back end and counts from offset 10
  EXPECT_EQ(s->pushed_back, -1);
  char buffer[150];
  EXPECT_EQ(stream_read(s, buffer, 150), 90u);
  EXPECT_EQ(s->position, 100u);
  file_close(s);
}

TEST_F(StreamIoTest, SeekRefusesCompressedStreams) {
  write_file(data + "z.gz", gzip_bytes("compressed text"));
  stream* s = file_open("@z", "rb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(stream_getc(s), 'c');
  EXPECT_EQ(stream_seek(s, 0), 0);
  EXPECT_EQ(stream_getc(s), 'o');  // where it was
  file_close(s);
}

// A plain file longer than the window the stream reads ahead into: byte, look-ahead, block and scanned reads that
// cross the window's edges, and seeks back and forth, each see the file's bytes at the position they count.
TEST_F(StreamIoTest, ReadsAcrossTheReadAheadWindow) {
  std::string text;
  for (int i = 0; text.size() < 3 * STREAM_OUTPUT_BYTES + 100; ++i) text += std::to_string(i) + ' ';
  auto byte_at = [&](size_t at) { return static_cast<int>(static_cast<unsigned char>(text[at])); };
  stream* s = open_text(text);
  ASSERT_NE(s, nullptr);
  char buffer[STREAM_OUTPUT_BYTES + 64];
  const uint32_t first = STREAM_OUTPUT_BYTES - 3;  // ends 3 bytes before the first window's edge
  EXPECT_EQ(stream_read(s, buffer, first), first);
  EXPECT_EQ(std::string(buffer, first), text.substr(0, first));
  for (uint32_t at = first; at < first + 6; ++at) EXPECT_EQ(stream_getc(s), byte_at(at)) << at;
  EXPECT_EQ(stream_peekc(s), byte_at(first + 6));
  EXPECT_EQ(stream_read(s, buffer, sizeof buffer), sizeof buffer);  // the looked-at byte, the window, the file
  EXPECT_EQ(std::string(buffer, sizeof buffer), text.substr(first + 6, sizeof buffer));
  EXPECT_EQ(s->position, first + 6 + sizeof buffer);

  // After a seek to the start, a number that straddles the edge of the window the first byte filled.
  ASSERT_EQ(stream_seek(s, 0), 1);
  EXPECT_EQ(stream_getc(s), byte_at(0));
  const size_t edge = STREAM_OUTPUT_BYTES;
  const size_t number_at = text.rfind(' ', edge - 2) + 1;
  const size_t number_end = text.find(' ', number_at);
  ASSERT_LT(number_at, edge);
  ASSERT_GT(number_end, edge);
  ASSERT_EQ(stream_read(s, buffer, uint32_t(number_at - 1)), number_at - 1);
  EXPECT_EQ(std::string(buffer, number_at - 1), text.substr(1, number_at - 1));
  int32_t value = -1;
  ASSERT_EQ(stream_scanf(s, "%d", &value), 1);
  EXPECT_EQ(std::to_string(value), text.substr(number_at, number_end - number_at));
  EXPECT_EQ(s->position, number_end + 1);  // the blank that ended it stays pushed back
  EXPECT_EQ(stream_getc(s), ' ');
  ASSERT_EQ(stream_seek(s, 5), 1);  // back into bytes the window no longer holds
  EXPECT_EQ(stream_getc(s), byte_at(5));
  ASSERT_EQ(stream_seek(s, uint32_t(text.size()) - 2), 1);
  EXPECT_EQ(stream_getc(s), byte_at(text.size() - 2));
  EXPECT_EQ(stream_getc(s), byte_at(text.size() - 1));
  EXPECT_EQ(stream_getc(s), -1);
  EXPECT_EQ(s->position, text.size());
  file_close(s);
}

TEST_F(StreamIoTest, WritesReachTheFile) {
  std::string path = root + "/w";
  stream* s = file_open(path.c_str(), "wb");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(stream_putc(s, 'A'), 1);
  EXPECT_GE(stream_puts(s, "bc"), 0);
  EXPECT_EQ(stream_write(s, "\0d", 2), 2u);
  EXPECT_EQ(stream_printf(s, "%s=%d", "lap", 12), 6);
  EXPECT_EQ(stream_flush(s), 0);
  EXPECT_EQ(s->position, 0u);
  EXPECT_EQ(file_close(s), 1);
  EXPECT_EQ(read_whole_file(path), std::string("Abc\0dlap=12", 11));
}

}  // namespace
