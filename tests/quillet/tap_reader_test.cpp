/*
 * Feeds hand-built TAP tapes from memory to ReadTapBlock and checks its result, its fault and what
 * it leaves in the TapState and the work buffer. A result of 0 means a header, 255 a data block, 1
 * the end of the tape, and -1 a fault or a tape cut short, the latter with kNone as its fault.
 * ReadFirst makes one read on a fresh source, while ReadAll keeps one source and one state over
 * successive reads, so that each goes on where the last one stopped.
 */
#include "quillet/tap_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "builders/tap_builder.h"

namespace {

using quillet::TapFault;
using quillet::TapState;
using zxtest::CheckedBlock;
using zxtest::Payload;
using zxtest::RawBlock;
using zxtest::TapBytes;
using zxtest::TapData;
using zxtest::TapHeader;

// Reads the first block of `tape` with a work buffer full of 0xEE, so that
// a test of stale bytes would show.
struct FirstBlock {
  int result;
  TapFault fault;
  TapState tap;
  std::vector<uint8_t> work;
};

// `before` lets a test preset fields of the record and see which of them the read leaves alone.
// Its tap_length is replaced by the size of `tape`, against which block lengths are checked.
FirstBlock ReadFirst(const TapBytes& tape, const TapState& before = TapState{}) {
  FirstBlock got{0, TapFault::kNone, before, std::vector<uint8_t>(quillet::kWorkBufferSize, 0xEE)};
  got.tap.tap_length = static_cast<int32_t>(tape.size());
  quillet::MemoryTapSource source(tape);
  got.result = quillet::ReadTapBlock(source, got.tap, got.work.data(), &got.fault);
  return got;
}

// Reads `tape` block by block up to its end or a fault: the result of each
// read, and the fault of the last.
struct AllBlocks {
  std::vector<int> results;
  TapFault fault;
};

AllBlocks ReadAll(const TapBytes& tape) {
  AllBlocks got{{}, TapFault::kNone};
  TapState tap;
  tap.tap_length = static_cast<int32_t>(tape.size());
  std::vector<uint8_t> work(quillet::kWorkBufferSize);
  quillet::MemoryTapSource source(tape);
  // A header (0) or a data block (255) lets the reading go on. The bound of 1000 reads makes a
  // reader that never reports an end fail its test instead of hanging it.
  while (got.results.size() < 1000) {
    got.results.push_back(quillet::ReadTapBlock(source, tap, work.data(), &got.fault));
    if (got.results.back() == 1 || got.results.back() == -1) break;
  }
  return got;
}

TapBytes Join(const TapBytes& a, const TapBytes& b) {
  TapBytes all = a;
  for (uint8_t x : b) all.push_back(x);
  return all;
}

// Works on a copy, so the caller's tape stays whole for other cases. `at` counts from the length
// word (0 and 1), with the flag at 2 and a header's type at 3, and must lie inside the tape.
TapBytes WithByte(TapBytes bytes, std::size_t at, uint8_t value) {
  bytes[at] = value;
  return bytes;
}

struct ReaderCase {
  const char* name;
  TapBytes tape;
  int result;
  TapFault fault;
};

TEST(TapReader, ResultsAndFaultsInTheirOrder) {
  const TapBytes header = TapHeader(3, "abc", 5, 0x8000, 0x1234);
  TapBytes bad_type_and_sum = header;
  bad_type_and_sum[3] = 4;  // type 4 and now a wrong checksum too
  // Fourteen bytes: the length word 12, the flag, ten payload bytes and, at index 13, the checksum
  // that cases below flip or cut off.
  const TapBytes cases_tail = TapData(Payload(10));
  // N is the length word, which counts the flag and checksum too, so a header has N = 19 and its
  // checksum at index 20. Some cases break two rules at once to fix which fault wins: 05 00 42 00
  // has a bad flag as well, but its length 5 in a file of 4 bytes is what gets reported. A length
  // of 4 in such a file passes that check and then runs out of bytes, which gives -1 without a
  // fault. A lone FF XORs to FF, not 0, hence its checksum fault.
  const ReaderCase cases[] = {
      {"empty file ends the tape", {}, 1, TapFault::kNone},
      {"lone final byte ends the tape silently", {0x13}, -1, TapFault::kNone},
      {"length word as the last two bytes", {0x02, 0x00}, 1, TapFault::kNone},
      {"length word 0 as the last two bytes", {0x00, 0x00}, 1, TapFault::kNone},
      {"N = 0 with more after it", {0x00, 0x00, 0xFF, 0xFF}, -1, TapFault::kHeaderTooShort},
      {"N = 1, flag 00", RawBlock({0x00}), -1, TapFault::kHeaderTooShort},
      {"N = 1, flag FF", RawBlock({0xFF}), -1, TapFault::kBadDataChecksum},
      {"N = 1, flag 42", RawBlock({0x42}), -1, TapFault::kBadFlag},
      {"N = 2, empty data block", RawBlock({0xFF, 0xFF}), 255, TapFault::kNone},
      {"N = 19 header", header, 0, TapFault::kNone},
      {"N = 20 with flag 00", RawBlock(CheckedBlock(0x00, Payload(18))), -1,
       TapFault::kHeaderTooShort},
      {"N = 18 with flag 00", RawBlock(CheckedBlock(0x00, Payload(16))), -1,
       TapFault::kHeaderTooShort},
      {"type 3 is the last known", WithByte(WithByte(header, 3, 3), 20, header[20]), 0,
       TapFault::kNone},
      {"type before checksum", bad_type_and_sum, -1, TapFault::kUnknownType},
      {"header checksum", WithByte(header, 20, header[20] ^ 1), -1, TapFault::kBadHeaderChecksum},
      {"data checksum", WithByte(cases_tail, 13, cases_tail[13] ^ 0x80), -1,
       TapFault::kBadDataChecksum},
      {"other flag with a good XOR", RawBlock(CheckedBlock(0x01, Payload(4))), -1,
       TapFault::kBadFlag},
      {"length over the whole file, before the flag",
       {0x05, 0x00, 0x42, 0x00},
       -1,
       TapFault::kBlockTooLong},
      {"length of the whole file is allowed, cut short",
       {0x04, 0x00, 0xFF, 0xFF},
       -1,
       TapFault::kNone},
      {"data block cut short by the end", TapBytes(cases_tail.begin(), cases_tail.end() - 1), -1,
       TapFault::kNone},
      {"header cut short by the end", TapBytes(header.begin(), header.begin() + 19), -1,
       TapFault::kNone},
  };
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    FirstBlock got = ReadFirst(c.tape);
    EXPECT_EQ(got.result, c.result);
    EXPECT_EQ(got.fault, c.fault);
  }
}

TEST(TapReader, FaultMessagesAreTheReadersTexts) {
  const struct {
    TapFault fault;
    const char* text;
  } cases[] = {
      {TapFault::kBlockTooLong, "TAP block length is greater than size of TAP file"},
      {TapFault::kHeaderTooShort, "TAP header is too short"},
      {TapFault::kUnknownType, "unknown block type in TAP header"},
      {TapFault::kBadHeaderChecksum, "bad checksum of TAP header"},
      {TapFault::kBadDataChecksum, "bad checksum of TAP data block"},
      {TapFault::kBadFlag, "flag byte 00h or FFh is expected"},
  };
  for (const auto& c : cases) EXPECT_STREQ(quillet::TapFaultMessage(c.fault), c.text);
  // These two have no text, so code that prints a fault must be ready for a null pointer.
  EXPECT_EQ(quillet::TapFaultMessage(TapFault::kNone), nullptr);
  EXPECT_EQ(quillet::TapFaultMessage(TapFault::kReadError), nullptr);
}

TEST(TapReader, LongBlockOverTheFileVersusOverWhatIsLeft) {
  // 5000 in a file of 4000 bytes: refused with the message.
  TapBytes tape = {0x88, 0x13};
  tape.resize(4000, 0xFF);
  EXPECT_EQ(ReadFirst(tape).fault, TapFault::kBlockTooLong);
  // 3000 where only 1000 are left: the end of the tape, silently.
  TapBytes later = TapData(Payload(2996));
  // The first block fills 3000 bytes (2 + 1 + 2996 + 1), which makes the file 4002 bytes long in
  // the end. The next length, 0x0BB8 = 3000, is below that and passes the size check although only
  // 1000 bytes follow.
  later.push_back(0xB8);
  later.push_back(0x0B);
  later.resize(later.size() + 1000, 0xFF);
  const AllBlocks got = ReadAll(later);
  EXPECT_EQ(got.results, (std::vector<int>{255, -1}));
  EXPECT_EQ(got.fault, TapFault::kNone);
}

// For both array types the name byte is the high byte of the header's first parameter, 0x81F0
// giving 0x81, and both parameters come out as 0. Programs and code keep their parameters and
// leave array_name untouched.
TEST(TapReader, HeaderFieldsGoIntoTheRecord) {
  const struct {
    const char* name;
    uint8_t type;
    uint16_t param1;
    uint16_t param2;
    uint16_t want_param1;
    uint16_t want_param2;
    uint8_t want_array_name;  // 0x5A: left as it was
  } cases[] = {
      {"program", 0, 0x0A0B, 0x0C0D, 0x0A0B, 0x0C0D, 0x5A},
      {"number array", 1, 0x81F0, 0x0C0D, 0, 0, 0x81},
      {"character array", 2, 0xC1F0, 0x0C0D, 0, 0, 0xC1},
      {"code at 0x8000", 3, 0x8000, 0x1F2E, 0x8000, 0x1F2E, 0x5A},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TapBytes tape = TapHeader(c.type, "Name\x01\xFFxyz!", 0x3456, c.param1, c.param2);
    TapState before;
    before.record.array_name = 0x5A;
    const FirstBlock got = ReadFirst(tape, before);
    ASSERT_EQ(got.result, 0);
    const quillet::StagingRecord& r = got.tap.record;
    EXPECT_EQ(r.valid, 1);
    EXPECT_EQ(r.type, c.type);
    // Compares eleven bytes: the ten of the name on tape, unprintable ones included, and the NUL
    // after them.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.name), 11),
              std::string("Name\x01\xFFxyz!\0", 11));
    EXPECT_EQ(r.length, 0x3456);
    EXPECT_EQ(r.param1, c.want_param1);
    EXPECT_EQ(r.param2, c.want_param2);
    EXPECT_EQ(r.array_name, c.want_array_name);
  }
}

TEST(TapReader, DataBlockStandsInTheWorkBuffer) {
  const TapBytes payload = Payload(300, 9);
  const TapBytes tape = TapData(payload);
  FirstBlock got = ReadFirst(tape);
  ASSERT_EQ(got.result, 255);
  // payload_length leaves out the flag and the checksum, but the buffer holds both: flag at 0,
  // payload at 1 to 300, checksum at 301.
  EXPECT_EQ(got.tap.payload_length, 300);
  EXPECT_EQ(got.work[0], 0xFF);
  EXPECT_EQ(std::memcmp(got.work.data() + 1, payload.data(), payload.size()), 0);
  EXPECT_EQ(got.work[301], tape.back());
}

TEST(TapReader, BlocksInARowThenTheEnd) {
  const AllBlocks got = ReadAll(Join(TapHeader(0, "one", 3, 1, 3), TapData({7, 8, 9})));
  EXPECT_EQ(got.results, (std::vector<int>{0, 255, 1}));
}

// A source whose stream reports an error on the first read.
class BrokenSource : public quillet::TapSource {
 public:
  int32_t Position() override { return 0; }
  // Returning 0 bytes looks the same as the end of the tape; Failed(), false until this call, is
  // what tells the two apart.
  std::size_t Read(uint8_t*, std::size_t) override {
    failed_ = true;
    return 0;
  }
  bool Failed() override { return failed_; }

 private:
  bool failed_ = false;
};

TEST(TapReader, StreamErrorIsTheReadErrorFault) {
  BrokenSource source;
  TapState tap;
  tap.tap_length = 100;
  std::vector<uint8_t> work(quillet::kWorkBufferSize);
  TapFault fault;
  EXPECT_EQ(quillet::ReadTapBlock(source, tap, work.data(), &fault), -1);
  EXPECT_EQ(fault, TapFault::kReadError);
}

TEST(BlockXor, OfNoBytesIsZeroAndAGoodBlockXorsToZero) {
  const uint8_t bytes[] = {0x12, 0x34, 0x56};
  EXPECT_EQ(quillet::BlockXor(bytes, 0), 0);
  EXPECT_EQ(quillet::BlockXor(bytes, 1), 0x12);
  EXPECT_EQ(quillet::BlockXor(bytes, 3), 0x12 ^ 0x34 ^ 0x56);
  // The checksum is the XOR of the flag and the payload, so XORing it in as well cancels
  // everything to 0.
  const TapBytes block = CheckedBlock(0xFF, Payload(40));
  EXPECT_EQ(quillet::BlockXor(block.data(), block.size()), 0);
}

}  // namespace
