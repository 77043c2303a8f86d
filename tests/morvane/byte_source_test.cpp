/*
 * Runs scripted sequences of Get, Unget, Read, Skip and Seek on a memory source and a file source
 * and checks the bytes that come back. Each Case lists steps over generated data, and Play carries
 * them out on whichever ByteSource it is given, so both sources must behave alike. Many scripts
 * work at the edges of the file source's chunks, where read-ahead and Unget meet. A separate test
 * covers a stream that cannot be read.
 */
#include "morvane/byte_source.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace {

using morvane::ByteSource;
using Bytes = std::vector<uint8_t>;

// The file source reads ahead in chunks of this many bytes.
constexpr int kChunk = 4096;

// Neighbours differ, and so do bytes a chunk or 256 apart.
Bytes Data(std::size_t size) {
  Bytes bytes(size);
  // Neighbours are 7 or 8 apart. Over 256 bytes i * 7 comes round to the same value and only i >>
  // 8 moves, by 1; over a chunk it moves by 16. Bytes 0, 256 and 4096 are thus 0, 1 and 16, and a
  // source that repeats or drops a chunk is caught.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + (i >> 8)) & 0xFF);
  return bytes;
}

enum class Op { kGet, kUnget, kRead, kSkip, kSeek };

// kGet: `n` Gets giving the bytes from position `from` on (-1: each gives -1).
// kUnget: gives back what the last Get gave. kRead: Read(n) gives `got`
// bytes from `from` on. kSkip: Skip(n). kSeek: Seek(n).
struct Step {
  Op op;
  int n;
  int from = 0;
  int got = 0;
};

Step Get(int n, int from) { return {Op::kGet, n, from}; }
Step Unget() { return {Op::kUnget, 0}; }
Step Read(int n, int from, int got) { return {Op::kRead, n, from, got}; }
Step Skip(int n) { return {Op::kSkip, n}; }
Step Seek(int n) { return {Op::kSeek, n}; }

struct Case {
  const char* name;
  int size;
  std::vector<Step> steps;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case; a
// failure then prints the name instead of raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

void Play(ByteSource& in, const Bytes& data, const Case& c) {
  // Only kGet sets this, so in a script an Unget has to follow a Get directly. After the end it is
  // -1, and giving that back must not turn into a byte: the empty-data case expects -1 again.
  int last = -1;
  for (std::size_t s = 0; s < c.steps.size(); ++s) {
    const Step& step = c.steps[s];
    SCOPED_TRACE(testing::Message() << "step " << s);
    switch (step.op) {
      case Op::kGet:
        for (int i = 0; i < step.n; ++i) {
          last = in.Get();
          const int expected = step.from < 0 ? -1 : data[static_cast<std::size_t>(step.from + i)];
          ASSERT_EQ(last, expected) << "get " << i;
        }
        break;
      case Op::kUnget:
        in.Unget(last);
        break;
      case Op::kRead: {
        // The filler shows up in the comparison if Read counts bytes that it did not write. A
        // short read is cut to `got` first, so the tail is not compared.
        Bytes out(static_cast<std::size_t>(step.n), 0xEE);
        ASSERT_EQ(in.Read(out.data(), out.size()), static_cast<std::size_t>(step.got));
        out.resize(static_cast<std::size_t>(step.got));
        ASSERT_EQ(out, Bytes(data.begin() + step.from, data.begin() + step.from + step.got));
        break;
      }
      case Op::kSkip:
        in.Skip(static_cast<uint32_t>(step.n));
        break;
      case Op::kSeek:
        in.Seek(step.n);
        break;
    }
  }
  // Reaching the end of the data, even by a Skip or Read past it, is not a failure.
  EXPECT_FALSE(in.Failed());
}

// Positions follow from the steps. With 4096-byte chunks, Get(4095) then Skip(16384) leads to
// 20479, the last byte of the fifth chunk, so the two Gets after it cross into the sixth. Unget
// moves back by one: 4096 Gets, Unget and Skip(2) lead to 4097.
const Case kCases[] = {
    {"every byte by Get, then the end twice",
     3 * kChunk + 100,
     {Get(3 * kChunk + 100, 0), Get(2, -1)}},
    {"data that ends on a chunk boundary", kChunk, {Get(kChunk, 0), Get(1, -1), Read(5, 0, 0)}},
    {"empty data", 0, {Get(1, -1), Unget(), Get(1, -1), Read(3, 0, 0)}},
    {"Unget of a chunk's last byte", 2 * kChunk, {Get(kChunk, 0), Unget(), Get(2, kChunk - 1)}},
    {"Unget of a new chunk's first byte",
     2 * kChunk,
     {Get(kChunk + 1, 0), Unget(), Get(2, kChunk)}},
    {"Unget of the first byte, then the second chunk",
     2 * kChunk,
     {Get(1, 0), Unget(), Get(kChunk + 1, 0)}},
    {"Unget of the data's last byte",
     kChunk + 1,
     {Get(kChunk + 1, 0), Unget(), Get(1, kChunk), Get(1, -1)}},
    {"Unget then Read over the boundary",
     2 * kChunk,
     {Get(kChunk, 0), Unget(), Read(3, kChunk - 1, 3), Get(1, kChunk + 2)}},
    {"Unget then Skip", 2 * kChunk, {Get(kChunk, 0), Unget(), Skip(2), Get(1, kChunk + 1)}},
    {"Skip to the boundary inside the chunk",
     2 * kChunk,
     {Get(1, 0), Skip(kChunk - 1), Get(2, kChunk)}},
    {"Skip to one short of the boundary",
     2 * kChunk,
     {Get(1, 0), Skip(kChunk - 2), Get(2, kChunk - 1)}},
    {"Skip over the boundary", 3 * kChunk, {Get(10, 0), Skip(5000), Get(3, 5010)}},
    {"Skip from the start, nothing held", 2 * kChunk, {Skip(kChunk), Get(2, kChunk)}},
    {"Skip of a whole bank from a chunk's last byte",
     6 * kChunk,
     {Get(kChunk - 1, 0), Skip(16384), Get(2, kChunk - 1 + 16384)}},
    {"Skip of nothing", kChunk + 10, {Get(kChunk, 0), Skip(0), Get(2, kChunk)}},
    {"Skip past the end", 2 * kChunk, {Get(5, 0), Skip(3 * kChunk), Get(1, -1), Read(4, 0, 0)}},
    {"Skip to the very end", 2 * kChunk, {Get(5, 0), Skip(2 * kChunk - 5), Get(1, -1)}},
    {"Read inside the chunk", 2 * kChunk, {Get(1, 0), Read(100, 1, 100), Get(1, 101)}},
    {"Read up to the boundary",
     2 * kChunk,
     {Get(1, 0), Read(kChunk - 1, 1, kChunk - 1), Get(1, kChunk)}},
    {"Read over the boundary", 3 * kChunk, {Get(4000, 0), Read(200, 4000, 200), Get(3, 4200)}},
    {"Read of several chunks",
     6 * kChunk,
     {Get(3, 0), Read(16384, 3, 16384), Get(kChunk + 1, 16387)}},
    {"Read past the end", kChunk + 50, {Get(kChunk, 0), Read(80, kChunk, 50), Get(1, -1)}},
    {"Seek back and forth across chunks",
     3 * kChunk,
     {Get(10, 0), Seek(kChunk - 1), Get(2, kChunk - 1), Unget(), Get(1, kChunk), Seek(3),
      Get(kChunk, 3), Seek(3 * kChunk - 1), Get(1, 3 * kChunk - 1), Get(1, -1), Seek(0),
      Get(1, 0)}},
};

class ByteSources : public ::testing::TestWithParam<Case> {};

TEST_P(ByteSources, MemoryAndFileGiveTheSameBytes) {
  const Case& c = GetParam();
  const Bytes data = Data(static_cast<std::size_t>(c.size));
  {
    SCOPED_TRACE("memory");
    morvane::MemorySource in(data.data(), data.size());
    Play(in, data, c);
  }
  {
    SCOPED_TRACE("file");
    // Declared before the source that reads from it, so the stream is closed only after the source
    // is gone.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
    ASSERT_NE(file, nullptr);
    // The data pointer of an empty vector may be null, so nothing is written then.
    if (!data.empty()) {
      ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), file.get()), data.size());
    }
    // C requires repositioning between writing and reading the same stream, and the source has to
    // begin at byte 0.
    std::rewind(file.get());
    morvane::FileSource in(file.get());
    Play(in, data, c);
  }
}

// GoogleTest takes only letters, digits and underscores here, and no name twice. Each run of other
// characters becomes one underscore: "Unget of a chunk's last byte" gives
// Unget_of_a_chunk_s_last_byte. Cases that differ only in punctuation would clash.
INSTANTIATE_TEST_SUITE_P(Cases, ByteSources, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.name; *p != '\0'; ++p) {
    const char ch = *p;
    if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) {
      name += ch;
    } else if (!name.empty() && name.back() != '_') {
      name += '_';
    }
  }
  return name;
});

// A stream that cannot be read ends the data and says so; memory never fails.
TEST(FileSource, UnreadableStreamEndsTheDataAndFails) {
  zxtest::TempDir dir;
  // On Linux a directory opens for reading, but the first read from it fails, which gives a real
  // stream error without special hardware.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(std::fopen(dir.path().c_str(), "rb"),
                                                         &std::fclose);
  ASSERT_NE(stream, nullptr);
  morvane::FileSource in(stream.get());
  EXPECT_EQ(in.Get(), -1);
  uint8_t out[8];
  EXPECT_EQ(in.Read(out, sizeof out), 0u);
  // Get and Read answer just as they do at the end of the data; only Failed tells the two apart,
  // so it is asked after reading.
  EXPECT_TRUE(in.Failed());
}

}  // namespace
