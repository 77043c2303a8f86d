/*
 * Checks how snapshot memory is turned into 16 KB banks: the order in which banks are mapped, the
 * bank buffers, and the decoders for the version 1.45 stream and for blocks with a three-byte
 * header. Table-driven cases feed short byte sequences through a MemorySource into zeroed buffers,
 * then compare the status, the stored bytes and the final read position. Because the buffers start
 * at zero, a trailing 0x00 in an expected value shows that nothing else was written there. The
 * block tests keep file, image and progress log in one Blocks object, whose file and image must be
 * set before Read runs.
 */
#include "morvane/memory_image.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "builders/z80_builder.h"
#include "memory_image_fixture.h"

namespace {

using morvane::MemoryImage;
using morvane::MemorySource;
using morvane::ReadStatus;
using Bytes = std::vector<uint8_t>;

// Size of one bank and of one address window, and so the offset at which the second window's data
// begins in a flat memory dump.
constexpr std::size_t kBank = 16384;

using zxtest::Image;

// Copies the start of a bank so that a mismatch is printed as a whole vector. The bank must have a
// buffer and `count` must not exceed 16384; tests for absent banks look at the BankData pointer
// instead.
Bytes BankBytes(const MemoryImage& image, int bank, std::size_t count) {
  const uint8_t* data = morvane::BankData(image, bank);
  return Bytes(data, data + count);
}

// Joins the parts in order. An empty part adds nothing.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The first three entries are the banks seen at 0x4000, 0x8000 and 0xC000; the other banks follow
// in ascending order and -1 fills the unused tail. Nine slots are needed when the paged bank
// already sits in a lower window: 3 windows plus 6 further banks.
TEST(PageOrder, FollowsTheFormAndThePagedBank) {
  using Order = std::array<int, morvane::kPageOrderSize>;
  // Port 0x17 would select bank 7 in the 128 KB form; the 48 KB form has to ignore it.
  EXPECT_EQ(morvane::MakePageOrder(false, 0x17), (Order{5, 1, 2, -1, -1, -1, -1, -1, -1}));
  // Indexed by the paged bank. For 3 the windows show 5, 2, 3 and the others are 0, 1, 4, 6, 7,
  // which makes eight entries and one -1.
  const Order by_port[8] = {
      {5, 2, 0, 1, 3, 4, 6, 7, -1},
      {5, 2, 1, 0, 3, 4, 6, 7, -1},
      // Bank 2 or 5 at 0xC000 leaves six further banks; all are kept.
      {5, 2, 2, 0, 1, 3, 4, 6, 7},
      {5, 2, 3, 0, 1, 4, 6, 7, -1},
      {5, 2, 4, 0, 1, 3, 6, 7, -1},
      {5, 2, 5, 0, 1, 3, 4, 6, 7},
      {5, 2, 6, 0, 1, 3, 4, 7, -1},
      {5, 2, 7, 0, 1, 3, 4, 6, -1},
  };
  for (int p = 0; p < 8; ++p) {
    SCOPED_TRACE(p);
    // Bit 4 is set in these ports and must not leak into the bank choice: 0x13 gives bank 3, not
    // 19.
    EXPECT_EQ(morvane::MakePageOrder(true, static_cast<uint8_t>(0x10 | p)), by_port[p]);
  }
  EXPECT_EQ(morvane::MakePageOrder(true, 0xF8), by_port[0]);  // only bits 0-2 count
}

// The steps build on each other: bank 3 stays allocated and holds a nonzero byte when AllocBank is
// called for it again.
TEST(BankTable, AllocZeroesAndEmptinessLooksAtEveryByte) {
  MemoryImage image;
  EXPECT_TRUE(morvane::BankIsEmpty(image, 3));  // no buffer
  ASSERT_TRUE(morvane::AllocBank(image, 3));
  EXPECT_TRUE(morvane::BankIsEmpty(image, 3));
  // Only the byte at offset 16383 is set; a scan that stopped early would still call the bank
  // empty.
  morvane::BankData(image, 3)[kBank - 1] = 1;
  EXPECT_FALSE(morvane::BankIsEmpty(image, 3));
  ASSERT_TRUE(morvane::AllocBank(image, 3));  // again: zeroed
  EXPECT_TRUE(morvane::BankIsEmpty(image, 3));
  // Bank numbers run from 0 to 7. Number 8 counts as success but creates no buffer, as the null
  // pointer confirms.
  EXPECT_TRUE(morvane::AllocBank(image, 8));  // ignored
  EXPECT_EQ(morvane::BankData(image, 8), nullptr);
  // The second call must find nothing left to free, so the first has to clear the pointers as well
  // as free the buffers.
  morvane::ReleaseBanks(image);
  morvane::ReleaseBanks(image);
  EXPECT_EQ(morvane::BankData(image, 3), nullptr);
}

// One version 1.45 stream and its outcome. The length of `bank5` decides how many bytes are
// compared, and `consumed` is the source position afterwards, on failure as well as on success.
struct StreamCase {
  const char* name;
  Bytes data;
  ReadStatus status;
  Bytes bank5;  // the first bytes of the bank at 0x4000
  std::size_t consumed;
};

// The end marker 00 ED ED 00 overlaps ordinary tokens: 00 ED ED 05 41 is a literal 00 and five
// 0x41. ED ED 00 41 with no 00 in front is a run of zero, so decoding goes on with 0x42. The byte
// after a lone ED may itself open the marker, as in ED 00 ED ED 00. Input that stops before the
// marker is complete gives kEndOfFile, and the bytes decoded until then stay in the bank.
TEST(Version145Decoder, TokensAndTheEndMarker) {
  const StreamCase cases[] = {
      {"last byte 00 before marker",
       {0x3C, 0x00, 0x00, 0xED, 0xED, 0x00, 0x77},
       ReadStatus::kOk,
       {0x3C, 0x00, 0x00},
       6},
      {"begins with the marker", {0x00, 0xED, 0xED, 0x00, 0x55}, ReadStatus::kOk, {0x00}, 4},
      {"literal 00 then a run",
       {0x00, 0xED, 0xED, 0x05, 0x41, 0x00, 0xED, 0xED, 0x00},
       ReadStatus::kOk,
       {0x00, 0x41, 0x41, 0x41, 0x41, 0x41, 0x00},
       9},
      {"run of zero stores nothing",
       {0xED, 0xED, 0x00, 0x41, 0x42, 0x00, 0xED, 0xED, 0x00},
       ReadStatus::kOk,
       {0x42, 0x00},
       9},
      {"run of EDs",
       {0xED, 0xED, 0x02, 0xED, 0x00, 0xED, 0xED, 0x00},
       ReadStatus::kOk,
       {0xED, 0xED, 0x00},
       8},
      {"single ED is a literal",
       {0xED, 0x00, 0x41, 0x00, 0xED, 0xED, 0x00},
       ReadStatus::kOk,
       {0xED, 0x00, 0x41, 0x00},
       7},
      {"marker right after a literal ED",
       {0xED, 0x00, 0xED, 0xED, 0x00},
       ReadStatus::kOk,
       {0xED, 0x00},
       5},
      {"no marker", {0x41, 0x42}, ReadStatus::kEndOfFile, {0x41, 0x42}, 2},
      {"ends inside a run", {0x41, 0xED, 0xED, 0x05}, ReadStatus::kEndOfFile, {0x41, 0x00}, 4},
      {"ends while the marker is examined",
       {0x41, 0x00, 0xED, 0xED},
       ReadStatus::kEndOfFile,
       {0x41, 0x00},
       4},
      {"ends after a lone ED", {0x41, 0xED}, ReadStatus::kEndOfFile, {0x41, 0x00}, 2},
      {"empty", {}, ReadStatus::kEndOfFile, {0x00}, 0},
  };
  for (const StreamCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryImage image = Image(false);
    MemorySource in(c.data.data(), c.data.size());
    EXPECT_EQ(morvane::DecodeCompressed145(in, image), c.status);
    EXPECT_EQ(BankBytes(image, 5, c.bank5.size()), c.bank5);
    EXPECT_EQ(in.position(), c.consumed);  // nothing read after the marker
  }
}

TEST(Version145Decoder, FillsTheWindowsInTurnAndDropsTheSurplus) {
  // 49152 bytes of a per-window value, then more that must go nowhere.
  Bytes data;
  // The first three values fill 0x4000-0xFFFF; the fourth, 0x44, is the surplus that must not
  // overwrite a bank.
  for (uint8_t v : {0x11, 0x22, 0x33, 0x44}) {
    for (int k = 0; k < 64; ++k) data.insert(data.end(), {0xED, 0xED, 0xFF, v});
    data.insert(data.end(), {0xED, 0xED, 0x40, v});  // 64 * 255 + 64 = 16384
  }
  // The marker comes after the surplus, so kOk shows that tokens are still parsed once the third
  // window is full.
  data.insert(data.end(), {0x00, 0xED, 0xED, 0x00});
  MemoryImage image = Image(false);
  MemorySource in(data.data(), data.size());
  ASSERT_EQ(morvane::DecodeCompressed145(in, image), ReadStatus::kOk);
  EXPECT_EQ(BankBytes(image, 5, kBank), Bytes(kBank, 0x11));
  EXPECT_EQ(BankBytes(image, 1, kBank), Bytes(kBank, 0x22));
  EXPECT_EQ(BankBytes(image, 2, kBank), Bytes(kBank, 0x33));
}

TEST(Version145Plain, ReadsTheWindowsAndLeavesZerosWhereTheFileEnds) {
  Bytes data(kBank + 10);
  // Values run from 1 to 251, so a zero can only come from an unfilled buffer. 251 does not divide
  // 16384: the second window starts with 16384 % 251 + 1 = 70, not 1, which exposes a window read
  // from the wrong offset.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i % 251 + 1);
  MemoryImage image = Image(false);
  MemorySource in(data.data(), data.size());
  // A short file is no failure here: the call reports true with one window filled, ten bytes in
  // the next and none in the last.
  ASSERT_TRUE(morvane::ReadPlain145(in, image));
  EXPECT_EQ(BankBytes(image, 5, kBank), Bytes(data.begin(), data.begin() + kBank));
  EXPECT_EQ(BankBytes(image, 1, 11), Cat({Bytes(data.begin() + kBank, data.end()), {0}}));
  EXPECT_TRUE(morvane::BankIsEmpty(image, 2));
}

// `length` is the declared size in compressed bytes, not the decoded size. It may be smaller or
// larger than `data`, to show which of the two limits ends the decoding.
struct BlockCase {
  const char* name;
  Bytes data;
  uint16_t length;
  ReadStatus status;
  Bytes start;           // the first bytes of the bank
  std::size_t consumed;  // bytes read from the source
};

// The length is tested between tokens, so a run that starts inside it is read whole: with length
// 2, 01 ED ED 02 55 consumes 5 bytes. An ED in the last position depends on what follows: another
// ED makes a run, while 05 leaves the ED a literal and stays unread. Running out of file between
// tokens is kOk, within a run kRunCut.
TEST(BlockDecoder, TokensBoundedByTheLength) {
  const BlockCase cases[] = {
      {"literals up to the length", {1, 2, 3, 4}, 3, ReadStatus::kOk, {1, 2, 3, 0}, 3},
      {"single ED and its follower", {0xED, 0x41, 0x42}, 3, ReadStatus::kOk, {0xED, 0x41, 0x42}, 3},
      {"run", {0xED, 0xED, 0x03, 0x99, 0x07}, 5, ReadStatus::kOk, {0x99, 0x99, 0x99, 0x07}, 5},
      {"run of zero", {0xED, 0xED, 0x00, 0x99, 0x07}, 5, ReadStatus::kOk, {0x07, 0x00}, 5},
      {"run read past the length",
       {0x01, 0xED, 0xED, 0x02, 0x55, 0x66},
       2,
       ReadStatus::kOk,
       {0x01, 0x55, 0x55, 0x00},
       5},
      {"file ends at a token start", {0x01, 0x02}, 10, ReadStatus::kOk, {0x01, 0x02, 0x00}, 2},
      {"lone final ED is kept", {0x01, 0xED}, 10, ReadStatus::kOk, {0x01, 0xED, 0x00}, 2},
      {"lone ED as the block's last byte",
       {0x01, 0xED, 0x05, 0x00},
       2,
       ReadStatus::kOk,
       {0x01, 0xED, 0x00},
       2},
      {"ED one before the end still pairs",
       {0xED, 0x41, 0x42},
       2,
       ReadStatus::kOk,
       {0xED, 0x41, 0x00},
       2},
      {"file ends inside a run", {0xED, 0xED, 0x04}, 10, ReadStatus::kRunCut, {0x00}, 3},
      {"file ends before the count", {0xED, 0xED}, 10, ReadStatus::kRunCut, {0x00}, 2},
      {"length zero reads nothing", {0x01}, 0, ReadStatus::kOk, {0x00}, 0},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bank(kBank, 0);
    MemorySource in(c.data.data(), c.data.size());
    EXPECT_EQ(morvane::DecodeBlock(in, c.length, bank.data()), c.status);
    EXPECT_EQ(Bytes(bank.begin(), bank.begin() + static_cast<long>(c.start.size())), c.start);
    EXPECT_EQ(in.position(), c.consumed);
  }
}

// The fill stores 64 * 255 + 63 = 16383 bytes and leaves one free. Room for a whole token is
// tested before any of it is stored, so an ED pair or a run of two leaves the last byte 0. Once
// the bank is full a further token is refused, even a run of zero.
TEST(BlockDecoder, OverflowIsFoundBeforeAnythingPastTheBankIsStored) {
  // 16383 bytes by runs, then the tail of each case.
  Bytes fill;
  for (int k = 0; k < 64; ++k) fill.insert(fill.end(), {0xED, 0xED, 0xFF, 0x11});
  fill.insert(fill.end(), {0xED, 0xED, 0x3F, 0x11});
  const struct {
    const char* name;
    Bytes tail;
    ReadStatus status;
    uint8_t last;  // the bank's last byte afterwards
  } cases[] = {
      {"exactly full", {0x22}, ReadStatus::kOk, 0x22},
      {"exactly full by a lone ED at the end", {0xED}, ReadStatus::kOk, 0xED},
      {"one literal more", {0x22, 0x33}, ReadStatus::kBankOverflow, 0x22},
      {"ED pair with one byte free", {0xED, 0x44}, ReadStatus::kBankOverflow, 0x00},
      {"run of two with one byte free", {0xED, 0xED, 0x02, 0x55}, ReadStatus::kBankOverflow, 0x00},
      {"run of one with one byte free", {0xED, 0xED, 0x01, 0x55}, ReadStatus::kOk, 0x55},
      {"run of zero when full", {0x22, 0xED, 0xED, 0x00, 0x55}, ReadStatus::kBankOverflow, 0x22},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes data = Cat({fill, c.tail});
    Bytes bank(kBank + 1, 0xAA);  // one guard byte past the bank
    // Zeroing only the bank proper keeps 0xAA behind it, so a store one byte too far changes the
    // guard.
    std::fill(bank.begin(), bank.begin() + kBank, 0);
    MemorySource in(data.data(), data.size());
    // The declared length covers the whole input, 65 tokens of 4 bytes plus the tail, so the
    // bank's size is the only limit that can cause a failure.
    EXPECT_EQ(morvane::DecodeBlock(in, static_cast<uint16_t>(data.size()), bank.data()), c.status);
    EXPECT_EQ(bank[kBank - 2], 0x11);
    EXPECT_EQ(bank[kBank - 1], c.last);
    EXPECT_EQ(bank[kBank], 0xAA);
  }
}

// Records the progress that ReadMemoryBlocks reports.
class Recorder : public morvane::BlockObserver {
 public:
  // Appends to one string, so the order of the calls is compared too. A start without a following
  // "done;" marks the block in which reading failed.
  void BlockStarted(int bank, bool compressed) override {
    log += "start " + std::to_string(bank) + (compressed ? " packed;" : " stored;");
  }
  void BlockDone() override { log += "done;"; }
  std::string log;
};

struct Blocks {
  Bytes file;  // the whole file: 55 header bytes, then the blocks
  MemoryImage image;
  Recorder recorder;
  // A negative length stands for the real file size; a test passes its own to move the point where
  // the loop stops. Each call makes a new source and places it at 55, in step with the header size
  // from which ReadMemoryBlocks starts counting.
  morvane::ReadResult Read(int32_t length = -1) {
    MemorySource in(file.data(), file.size());
    in.Seek(55);
    return morvane::ReadMemoryBlocks(in, length < 0 ? static_cast<int32_t>(file.size()) : length,
                                     55, image, recorder);
  }
};

// The length goes low byte first: Header(260, 9) gives 04 01 09. A length of 0xFFFF means 16384
// stored bytes instead of a compressed size.
Bytes Header(uint16_t length, uint8_t page) {
  return {static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8), page};
}

// Pages 3 to 10 are the bank number plus 3, so page 8 goes to bank 5. A block without a buffer to
// go to must still be skipped by its full size, or the next header would be read from the middle
// of its data.
TEST(MemoryBlocks, LoadsPagesIntoBanksAndPassesOverOthers) {
  Blocks b;
  b.image = Image(false);
  const Bytes stored(kBank, 0x5A);
  b.file = Cat({Bytes(55, 0),
                Header(2, 11),
                {0xED, 0xED},  // page 11: passed over, not decoded
                Header(3, 8),
                {0x81, 0x82, 0x83},  // page 8: bank 5
                Header(4, 3),
                {0x91, 0x92, 0x93, 0x94},  // page 3: no buffer in the 48 KB form
                Header(0xFFFF, 0),
                stored,  // page 0 stored as is: passed over
                Header(0xFFFF, 5),
                stored,  // page 5: bank 2
                Header(1, 4),
                {0xA1},
                {0x00, 0x00, 0x00}});  // three trailing bytes ignored
  const morvane::ReadResult r = b.Read();
  EXPECT_EQ(r.status, ReadStatus::kOk);
  // Pages 11, 3 and 0 leave no entry: the observer hears nothing of blocks that are passed over.
  EXPECT_EQ(b.recorder.log, "start 5 packed;done;start 2 stored;done;start 1 packed;done;");
  EXPECT_EQ(BankBytes(b.image, 5, 4), (Bytes{0x81, 0x82, 0x83, 0x00}));
  EXPECT_EQ(BankBytes(b.image, 2, kBank), stored);
  EXPECT_EQ(BankBytes(b.image, 1, 2), (Bytes{0xA1, 0x00}));
}

TEST(MemoryBlocks, TheDeclaredSizesDecideWhenReadingStops) {
  // The first block declares 1 byte but its run token takes 4: the next
  // header is read right after the token, and the counter (55 + 3 + 1 + 3 +
  // 2 = 64) stops the loop before the stray bytes at the end.
  Blocks b;
  b.image = Image(true, 0);
  b.file = Cat({Bytes(55, 0),
                Header(1, 3),
                {0xED, 0xED, 0x02, 0x66},
                Header(2, 4),
                {0x71, 0x72},
                Header(1, 5),
                {0x99, 0x00, 0x00, 0x00}});
  // The file has 74 bytes but 67 is passed. With the counter at 64 only 3 bytes remain by that
  // measure, so the third block is not opened.
  EXPECT_EQ(b.Read(67).status, ReadStatus::kOk);
  EXPECT_EQ(b.recorder.log, "start 0 packed;done;start 1 packed;done;");
  EXPECT_EQ(BankBytes(b.image, 0, 3), (Bytes{0x66, 0x66, 0x00}));
  EXPECT_EQ(BankBytes(b.image, 1, 2), (Bytes{0x71, 0x72}));
  // Page 5 is bank 2; a 0x99 here would mean that the third block had been read.
  EXPECT_TRUE(morvane::BankIsEmpty(b.image, 2));
}

// If the closing ED took the next byte as its partner, it would swallow the 02 of the following
// header, which would then read 00 04 71: length 0x0400, page 0x71.
TEST(MemoryBlocks, ALoneEdEndingABlockLeavesTheNextBlockWhole) {
  Blocks b;
  b.image = Image(true, 0);
  b.file = Cat({Bytes(55, 0), Header(2, 3), {0x11, 0xED}, Header(2, 4), {0x71, 0x72}});
  EXPECT_EQ(b.Read().status, ReadStatus::kOk);
  EXPECT_EQ(b.recorder.log, "start 0 packed;done;start 1 packed;done;");
  EXPECT_EQ(BankBytes(b.image, 0, 3), (Bytes{0x11, 0xED, 0x00}));
  EXPECT_EQ(BankBytes(b.image, 1, 3), (Bytes{0x71, 0x72, 0x00}));
}

// A cut header leaves no bank in hand, hence -1. That case gets so far because its first block
// declares 1 byte but takes 4: the counter stands at 59 of 64, so the loop goes on and finds only
// 05 00.
TEST(MemoryBlocks, FailuresNameTheBankInHand) {
  const struct {
    const char* name;
    Bytes blocks;
    ReadStatus status;
    int bank;
    const char* log;
  } cases[] = {
      {"header cut", Cat({Header(1, 8), {0xED, 0xED, 0x02, 0x01}, {0x05, 0x00}}),
       ReadStatus::kBlockHeaderCut, -1, "start 5 packed;done;"},
      {"stored block short", Cat({Header(0xFFFF, 10), Bytes(100, 1)}), ReadStatus::kStoredBlockCut,
       7, "start 7 stored;"},
      {"run cut", Cat({Header(10, 4), {0xED, 0xED, 0x03}}), ReadStatus::kRunCut, 1,
       "start 1 packed;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Blocks b;
    b.image = Image(true);
    b.file = Cat({Bytes(55, 0), c.blocks});
    const morvane::ReadResult r = b.Read();
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.bank, c.bank);
    EXPECT_EQ(b.recorder.log, c.log);
  }
  // A block that decodes to more than its bank.
  Blocks b;
  b.image = Image(true);
  Bytes runs;
  // 64 runs give 16320 bytes and leave 64 free, so the 65th run of 255 cannot fit.
  for (int k = 0; k < 65; ++k) runs.insert(runs.end(), {0xED, 0xED, 0xFF, 0x01});  // 16575 bytes
  b.file = Cat({Bytes(55, 0), Header(static_cast<uint16_t>(runs.size()), 9), runs});
  const morvane::ReadResult r = b.Read();
  EXPECT_EQ(r.status, ReadStatus::kBankOverflow);
  EXPECT_EQ(r.bank, 6);
  EXPECT_EQ(b.recorder.log, "start 6 packed;");
}

TEST(MemoryBlocks, BuilderSnapshotsRoundTrip) {
  for (bool compressed : {true, false}) {
    SCOPED_TRACE(compressed);
    zxtest::Z80Builder z(zxtest::Z80Version::k201);
    z.Hardware(3);
    Blocks b;
    // The port only sets the page order; a block finds its bank by page number, so all eight banks
    // must come back whatever is paged.
    b.image = Image(true, 0x13);
    b.file = z.Build128(compressed);
    ASSERT_EQ(b.Read().status, ReadStatus::kOk);
    for (int bank = 0; bank < 8; ++bank)
      EXPECT_EQ(BankBytes(b.image, bank, kBank), z.Bank(bank)) << bank;
  }
}

}  // namespace
