// Streams writing behind: the bytes reach the file in the order written and without a flush, the close and
// stream_flush_wait wait for them, a failed write is reported by the close as on a plain stream, and the bytes
// handed over before a crash stay in the file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "base/stream.h"
#include "data_tree.h"
#include "platform/host/host_file_writer.h"

namespace {

class StreamWriteBehindTest : public data_tree_test {};

// Waits (10 s at most, for a slow machine) until the file at path holds at least n bytes; its bytes then.
std::string file_once_it_holds(const std::string& path, size_t n) {
  std::string bytes;
  for (int waited = 0; waited < 10000; ++waited) {
    bytes = read_whole_file(path);
    if (bytes.size() >= n) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return bytes;
}

TEST_F(StreamWriteBehindTest, BytesReachTheFileInOrderAndTheCloseWaitsForThem) {
  const std::string path = root + "/ride.zvdemo";
  stream* s = file_open_recording(path.c_str());
  ASSERT_NE(s, nullptr);
  stream_puts(s, "ZV05 header\n");  // written before the thread starts
  ASSERT_EQ(stream_write_behind(s), 1);
  EXPECT_EQ(stream_write_behind(s), 0);  // once only
  EXPECT_EQ(stream_seek(s, 0), 0);       // its file position is the thread's
  // Every kind of write, of many sizes, then pieces past the backlog, which wait for room.
  std::string want = "ZV05 header\n";
  for (int i = 0; i < 3000; ++i) {
    std::string piece(size_t(i % 997 + 1), char('a' + i % 26));
    if (i % 4 == 0) {
      EXPECT_EQ(stream_write(s, piece.data(), uint32_t(piece.size())), piece.size());
    } else if (i % 4 == 1) {
      EXPECT_GE(stream_puts(s, piece.c_str()), 0);
    } else if (i % 4 == 2) {
      const std::string line = std::to_string(i) + ":" + piece + "|";  // at times past the formatter's stack line
      EXPECT_EQ(stream_printf(s, "%d:%s|", i, piece.c_str()), int(line.size()));
      piece = line;
    } else {
      piece = std::string(1, char('0' + i % 10));
      EXPECT_EQ(stream_putc(s, piece[0]), 1);
    }
    want += piece;
    EXPECT_EQ(stream_flush(s), 0);
  }
  const std::string big(HOST_FILE_WRITER_BACKLOG / 3 * 2, 'x');
  for (int i = 0; i < 3; ++i) {
    stream_write(s, big.data(), uint32_t(big.size()));
    want += big;
  }
  stream_puts(s, "end");
  want += "end";
  EXPECT_EQ(file_close(s), 1);
  const std::string got = read_whole_file(path);
  EXPECT_EQ(got.size(), want.size());
  EXPECT_TRUE(got == want);
}

TEST_F(StreamWriteBehindTest, BytesReachTheFileWithoutAFlushAndAFlushWaitFindsThemThere) {
  const std::string path = root + "/ride.zvdemo";
  stream* s = file_open_recording(path.c_str());
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(stream_write_behind(s), 1);
  std::string want;
  for (int tick = 0; tick < 50; ++tick) {
    const std::string frame = "tick " + std::to_string(tick) + "\n";
    stream_write(s, frame.data(), uint32_t(frame.size()));
    want += frame;
  }
  EXPECT_EQ(file_once_it_holds(path, want.size()), want);  // nobody asked: the thread wrote them
  for (int tick = 50; tick < 100; ++tick) {
    const std::string frame = "tick " + std::to_string(tick) + "\n";
    stream_write(s, frame.data(), uint32_t(frame.size()));
    want += frame;
  }
  EXPECT_EQ(stream_flush_wait(s), 0);
  EXPECT_EQ(read_whole_file(path), want);
  EXPECT_EQ(stream_flush_wait(s), 0);  // nothing left: returns at once
  EXPECT_EQ(file_close(s), 1);
}

// A write the file refuses (here a file open only for reading) makes the close return 0, written behind or not.
TEST_F(StreamWriteBehindTest, AFailedWriteIsReportedByTheCloseAsOnAPlainStream) {
  const std::string path = root + "/read-only";
  write_file(path, "kept");
  for (int behind = 0; behind <= 1; ++behind) {
    SCOPED_TRACE(behind);
    stream* s = file_open(path.c_str(), "rb");
    ASSERT_NE(s, nullptr);
    if (behind) {
      ASSERT_EQ(stream_write_behind(s), 1);
    }
    const char frame[39] = {1, 2, 3};
    stream_write(s, frame, sizeof frame);
    stream_flush(s);
    if (behind) {
      EXPECT_EQ(stream_flush_wait(s), EOF);
      EXPECT_EQ(stream_flush(s), EOF);  // from then on
    }
    EXPECT_EQ(file_close(s), 0);
  }
  EXPECT_EQ(read_whole_file(path), "kept");
}

TEST_F(StreamWriteBehindTest, BytesHandedOverBeforeACrashStayInTheFile) {
  const std::string path = root + "/ride.zvdemo";
  const std::string frames = "tick 1\ntick 2\n";
  int status = run_in_child([&] {
    stream* s = file_open_recording(path.c_str());
    if (!s || !stream_write_behind(s)) return 2;
    stream_puts(s, "tick 1\n");
    stream_flush(s);
    stream_puts(s, "tick 2\n");
    stream_flush(s);
    file_once_it_holds(path, frames.size());
    std::abort();  // a crash: no close
  });
  EXPECT_EQ(status, -1);
  EXPECT_EQ(read_whole_file(path), frames);
}

// Streams that have no plain file to write behind stay as they are.
TEST_F(StreamWriteBehindTest, OnlyPlainFilesWriteBehind) {
  const std::string path = root + "/packed";
  write_file(path + ".gz", gzip_bytes("squeezed"));
  stream* s = file_open(path.c_str(), "rb");
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->is_gzip, 1);
  EXPECT_EQ(stream_write_behind(s), 0);
  EXPECT_EQ(s->writer, nullptr);
  EXPECT_EQ(file_close(s), 1);
}

}  // namespace
