// The mapping of a tape read through libspectrum onto the blocks of a TAP
// file, over small TZX and PZX tapes built here.
#include "tape/tape_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builders/tap_builder.h"
#include "builders/tzx_builder.h"

namespace {

using tape::Fate;
using tape::Note;
using tape::Reading;
using tape::Status;
using zxtest::Payload;
using zxtest::PzxTape;
using zxtest::TapBytes;
using zxtest::TzxTape;

}  // namespace

namespace tape {
// This operator and PrintTo stand in the namespace of Note because std::vector's comparison and
// GoogleTest's printer find them through the argument's type. In the unnamed namespace they would
// not be found from inside those templates.
bool operator==(const Note& a, const Note& b) {
  return a.block == b.block && a.type == b.type && a.fate == b.fate && a.length == b.length;
}
void PrintTo(const Note& n, std::ostream* os) {
  *os << "{block " << n.block << ", type 0x" << std::hex << n.type << std::dec << ", fate "
      << static_cast<int>(n.fate) << ", length " << n.length << "}";
}
}  // namespace tape

namespace {

// The name is part of the input, not just a label: the same empty data gives one reason as
// test.tzx and another as test.tzx.bz2.
Reading Read(const TapBytes& bytes, const char* name = "test.tzx") {
  return tape::ReadTape(bytes.data(), bytes.size(), name);
}

// A TAP block's bytes without the length word: flag, data, checksum.
TapBytes Block(uint8_t flag, const TapBytes& body) { return zxtest::CheckedBlock(flag, body); }

// The header announces 300 bytes, the size of the payload in kData. With flag and checksum kData
// is 302 bytes long, and that full size is what a note's length reports.
const TapBytes kHeader = Block(0x00, zxtest::HeaderBody(3, "game", 300, 0x8000, 0x8000));
const TapBytes kData = Block(0xFF, Payload(300, 7));
const TapBytes kOther = Block(0xFF, Payload(40, 9));

// One tape with all that its reading should give: the blocks kept in order, a note for each block
// worth a warning, and the title, empty when the tape has none.
struct MappingCase {
  const char* name;
  TapBytes tape;
  std::vector<TapBytes> blocks;
  std::vector<Note> notes;
  std::string title;
};

// Notes count the tape's blocks from 1 and include those that leave nothing behind, so pure data
// after a tone and a pulse sequence is block 3. A kept block can still have a note, as turbo data
// does, and a block can vanish without one, as a pause does. Sound gets length 0, while a block
// that is too long keeps its real length.
TEST(TapeMapping, EachBlockKindIsKeptNamedOrLeftOut) {
  const TapBytes samples = Payload(64, 5);
  // A TAP length word has 16 bits and ends at 65535, so 70000 bytes cannot be stored. The expected
  // notes hold one entry for this turbo block: being too long takes the place of the own-loader
  // warning.
  const TapBytes long_block = Payload(70000, 6);
  const MappingCase cases[] = {
      {"standard speed data is kept as it is",
       TzxTape().Standard(kHeader).Standard(kData, 0).bytes(),
       {kHeader, kData},
       {},
       ""},
      {"turbo speed data is kept, with a warning",
       TzxTape().Turbo(kData).bytes(),
       {kData},
       {{1, tape::kTurboSpeedData, Fate::kOwnLoader, kData.size()}},
       ""},
      {"pure data is kept, with a warning",
       TzxTape().PureTone().Pulses({667, 735}).PureData(kOther).bytes(),
       {kOther},
       {{3, tape::kPureData, Fate::kOwnLoader, kOther.size()}},
       ""},
      {"a direct recording is left out and named",
       TzxTape().DirectRecording(samples).Standard(kData).bytes(),
       {kData},
       {{1, tape::kDirectRecording, Fate::kSound, 0}},
       ""},
      {"generalised data is left out and named",
       TzxTape().Generalised(kOther).bytes(),
       {},
       {{1, tape::kGeneralisedData, Fate::kSound, 0}},
       ""},
      {"tones, pulses, pauses, groups, loops, jumps and texts are left out without a word",
       TzxTape()
           .PureTone()
           .Pulses({667, 735})
           .Pause(500)
           .Group("side A")
           .Loop(3)
           .Jump(1)
           .Standard(kHeader)
           .Stop48()
           .SignalLevel(1)
           .Comment("a comment")
           .Message("a message")
           .Hardware()
           .Custom("POKEs", {1, 2, 3})
           .Glue()
           .Standard(kData)
           .bytes(),
       {kHeader, kData},
       {},
       ""},
      {"a data block without a byte is left out and named",
       TzxTape().Standard({}).Standard(kData).bytes(),
       {kData},
       {{1, tape::kStandardSpeedData, Fate::kEmpty, 0}},
       ""},
      {"a block longer than a TAP block is left out and named",
       TzxTape().Turbo(long_block).Standard(kData).bytes(),
       {kData},
       {{1, tape::kTurboSpeedData, Fate::kTooLong, 70000}},
       ""},
      {"the archive information's title, on one line, of the first block that has one",
       TzxTape()
           .ArchiveInfo({{0x01, "Publisher"}})
           .ArchiveInfo({{0x02, "Author"}, {0x00, "Side\rTwo  "}})
           .ArchiveInfo({{0x00, "Later"}})
           .Standard(kData)
           .bytes(),
       {kData},
       {},
       "Side Two"},
  };
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Reading r = Read(c.tape);
    // A failed reading ends the test here and prints the library's reason, which says more than
    // the mismatched blocks that would follow.
    ASSERT_EQ(r.status, Status::kRead) << r.reason;
    EXPECT_EQ(r.blocks, c.blocks);
    EXPECT_EQ(r.notes, c.notes);
    // In the last row the first archive block has only a publisher and is passed over. The second
    // gives "Side Two", its carriage return turned into a blank and its trailing blanks dropped,
    // and the later title is ignored.
    EXPECT_EQ(r.title, c.title);
  }
}

// PZX data blocks are kept: those of the ROM's pulses without a word.
TEST(TapeMapping, PzxDataBlocksAreKept) {
  // The last block has pulses of 600 and 1200 instead of the builder's defaults, so it is kept but
  // noted. It is number 5 because the two pilots are counted along with the data blocks.
  const TapBytes tape =
      PzxTape().Pilot().Data(kHeader).Pilot().Data(kData).Data(kOther, 600, 1200).bytes();
  const Reading r = Read(tape, "test.pzx");
  ASSERT_EQ(r.status, Status::kRead) << r.reason;
  EXPECT_EQ(r.blocks, (std::vector<TapBytes>{kHeader, kData, kOther}));
  EXPECT_EQ(r.notes, (std::vector<Note>{{5, tape::kPzxData, Fate::kOwnLoader, kOther.size()}}));
}

// A zip archive holding a TZX or a TAP file gives the tape's blocks; the
// TAP file has no signature, and the archive keeps its name to itself.
TEST(TapeMapping, ZippedTapesAreRead) {
  const TapBytes tap = zxtest::Tape().Code("game", Payload(300, 7), 0x8000).bytes();
  for (const char* inner : {"game.tzx", "game.tap"}) {
    SCOPED_TRACE(inner);
    // The TZX form is built from the same TAP bytes that the other case stores directly, so both
    // archives must end in the same tape.
    const TapBytes file = std::string(inner) == "game.tzx" ? TzxTape().StandardBlocks(tap).bytes()
                                                           : tap;
    const Reading r = Read(zxtest::StoredZip(inner, file), "game.zip");
    ASSERT_EQ(r.status, Status::kRead) << r.reason;
    // TapFile puts the length words back in front of the blocks, which makes the result comparable
    // with the whole file.
    EXPECT_EQ(tape::TapFile(r), tap);
  }
}

// A CSW file (here in a zip archive) is one recording: named, left out.
TEST(TapeMapping, CswRecordingIsLeftOutAndNamed) {
  const std::string signature = "Compressed Square Wave\x1A";
  TapBytes csw(signature.begin(), signature.end());
  // Version 1.1, 44100 samples a second, RLE, no flags, three reserved bytes, the pulses.
  csw.insert(csw.end(), {1, 1, 0x44, 0xAC, 1, 0, 0, 0, 0, 20, 20, 40, 40});
  const Reading r = Read(zxtest::StoredZip("game.csw", csw), "game.zip");
  ASSERT_EQ(r.status, Status::kRead) << r.reason;
  EXPECT_TRUE(r.blocks.empty());
  EXPECT_EQ(r.notes, (std::vector<Note>{{1, tape::kCswRecording, Fate::kSound, 0}}));
}

// A CSW file of version 2 with a header extension, on its own: read whole,
// and nothing read from beyond its end (the sanitizer build would see it);
// one whose extension runs past its end is damaged.
TEST(TapeMapping, CswWithAHeaderExtensionIsReadWithinItsBytes) {
  const std::string signature = "Compressed Square Wave\x1A";
  TapBytes csw(signature.begin(), signature.end());
  // Version 2.0, 44100 samples a second, 4 pulses, RLE, no flags, an
  // extension of 6 bytes, 16 bytes of the encoder's name, the extension,
  // the pulses.
  csw.insert(csw.end(), {2, 0, 0x44, 0xAC, 0, 0, 4, 0, 0, 0, 1, 0, 6});
  csw.insert(csw.end(), 16, 'e');
  csw.insert(csw.end(), 6, 0xAA);
  csw.insert(csw.end(), {20, 20, 40, 40});
  const Reading r = Read(csw, "game.csw");
  ASSERT_EQ(r.status, Status::kRead) << r.reason;
  EXPECT_EQ(r.notes, (std::vector<Note>{{1, tape::kCswRecording, Fate::kSound, 0}}));
  const TapBytes cut(csw.begin(), csw.begin() + 23 + 29 + 3);
  EXPECT_EQ(Read(cut, "game.csw").status, Status::kDamaged);
}

TEST(TapeMapping, DamagedTapesGiveLibspectrumsReason) {
  TapBytes cut = TzxTape().Standard(kData).bytes();
  cut.resize(cut.size() - 10);
  // An empty bzip2 stream: "BZh", the block size, the end-of-stream
  // marker (the digits of the square root of pi) and the stream's CRC, 0.
  const TapBytes empty_bzip2{'B', 'Z', 'h', '9', 0x17, 0x72, 0x45, 0x38, 0x50, 0x90, 0, 0, 0, 0};
  const char* const cut_bzip2 = "bzip2 data cut short, damaged or of more than 64 MB";
  const struct {
    const char* name;
    TapBytes tape;
    const char* file_name;
    const char* reason;
  } cases[] = {
      {"a block running past the end", cut, "test.tzx", "not enough data in buffer"},
      {"an unknown block id", TzxTape().Standard(kData).Raw({0xFE, 1, 2, 3}).bytes(), "test.tzx",
       "unknown block type 0xfe"},
      // Without a signature the file is a TAP, whatever its name: its first
      // block ("ZX", 0x585A bytes) runs past the end.
      {"no TZX signature", TapBytes{'Z', 'X', 'T', 'a', 'p', 'e', '?', 0x1A, 1, 20}, "test.tzx",
       "not enough data in buffer"},
      // libspectrum 1.5 reads no CSW block of a TZX tape.
      {"a CSW block", TzxTape().Standard(kData).Csw(Payload(64, 5)).bytes(), "test.tzx",
       "unknown block type 0x18"},
      // libspectrum's own unpacking would wait for ever on bzip2 data cut short.
      {"bzip2 data that unpack to nothing", empty_bzip2, "test.tzx.bz2",
       "not enough data in buffer"},
      {"bzip2 data cut short", TapBytes(empty_bzip2.begin(), empty_bzip2.begin() + 10),
       "test.tzx.bz2", cut_bzip2},
      {"an empty bzip2 file", TapBytes{}, "test.tzx.bz2", cut_bzip2},
      {"a TZX file that is bzip2 data cut short",
       TapBytes(empty_bzip2.begin(), empty_bzip2.begin() + 6), "test.tzx", cut_bzip2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Reading r = Read(c.tape, c.file_name);
    EXPECT_EQ(r.status, Status::kDamaged);
    EXPECT_EQ(r.reason, c.reason);
    EXPECT_TRUE(r.blocks.empty());
  }
  // Nothing at all is an empty TAP, not a TZX cut short.
  const Reading empty = Read(TapBytes{}, "test.tzx");
  EXPECT_EQ(empty.status, Status::kRead);
  EXPECT_TRUE(empty.blocks.empty());
}

TEST(TapeMapping, TapFileIsEachBlockAfterItsLengthWord) {
  const TapBytes tap = zxtest::Tape()
                           .Program("loader", Payload(90, 1), 10)
                           .Code("screen", Payload(6912, 2), 0x4000)
                           .Add(zxtest::TapData(Payload(20, 3)))
                           .bytes();
  // The comment and the pause around the data add nothing to the TAP file, so the bytes that went
  // in must come out unchanged.
  const Reading r = Read(TzxTape().Comment("made here").StandardBlocks(tap).Pause(0).bytes());
  ASSERT_EQ(r.status, Status::kRead) << r.reason;
  EXPECT_EQ(tape::TapFile(r), tap);
}

TEST(TapeNames, LibraryNamesAndTheirStems) {
  const struct {
    const char* name;
    bool library;
    const char* stem;
  } cases[] = {
      {"game.tzx", true, "game"},       {"GAME.TZX", true, "GAME"},
      {"game.Pzx", true, "game"},       {"game.tzx.gz", true, "game"},
      {"game.tap.gz", true, "game"},    {"game.tzx.bz2", true, "game"},
      {"game.zip", true, "game"},       {"game.ZIP", true, "game"},
      {"game.csw", true, "game"},       {"game.CSW.gz", true, "game"},
      {"game.tap", false, "game"},      {"game", false, "game"},
      {"game.gz.tzx", true, "game.gz"}, {".tzx", false, ".tzx"},
      {".tzx.gz", true, ".tzx"},        {"game.tzx.trd", false, "game.tzx.trd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tape::ReadsThroughLibrary(c.name), c.library);
    EXPECT_EQ(tape::TapeStem(c.name), c.stem);
  }
  EXPECT_FALSE(tape::ReadsThroughLibrary(nullptr));
}

}  // namespace

namespace {

TEST(TapeNames, ContentToldByTheFirstBytes) {
  using tape::Content;
  const TapBytes tap = zxtest::Tape().Program("loader", Payload(20, 1), 10).bytes();
  const struct {
    std::vector<uint8_t> bytes;
    Content content;
  } cases[] = {
      {TzxTape().StandardBlocks(tap).bytes(), Content::kTzx},
      {{'P', 'Z', 'X', 'T', 1, 0, 0, 0}, Content::kPzx},
      {std::vector<uint8_t>(std::begin("Compressed Square Wave\x1A"),
                            std::end("Compressed Square Wave\x1A")),
       Content::kCsw},
      {{0x1F, 0x8B, 8, 0}, Content::kGzip},
      {{'B', 'Z', 'h', '9'}, Content::kBzip2},
      {{'P', 'K', 3, 4, 0}, Content::kZip},
      {tap, Content::kTap},
      // Cut signatures and no bytes at all are no signature: a TAP.
      {{'Z', 'X', 'T', 'a', 'p', 'e', '!'}, Content::kTap},
      {{0x1F}, Content::kTap},
      {{}, Content::kTap},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    EXPECT_EQ(tape::IdentifyTape(c.bytes.data(), c.bytes.size()), c.content);
  }
  EXPECT_EQ(tape::IdentifyTape(nullptr, 0), Content::kTap);
}

}  // namespace
