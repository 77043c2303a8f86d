// A collection's entries and disks: names made free beside the other
// entries' files and every load that names them changed with them, the menu's
// program, and TR-DOS's limits.
#include "tapedisk/collection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basic/listing.h"
#include "builders/loader_tape_builder.h"
#include "builders/trd_builder.h"
#include "builders/z80_builder.h"
#include "tapedisk/route.h"
#include "trdos/boot.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The files route needs no ROM.
class NoRom : public tapedisk::RomSource {
 public:
  const uint8_t* Rom(machine48::Model, std::string* why) override {
    *why = "no ROM here";
    return nullptr;
  }
};

// 10 LOAD "" CODE: RANDOMIZE USR 32768 saved as `program`, and its code
// named "game".
Bytes FilesTape(const std::string& program) {
  const Bytes loader = zxtest::BasicLoaderTape(0x8000);
  // The loader's header names it "loader": the name is put right here.
  Bytes tape = loader;
  std::string name = program;
  name.resize(10, ' ');
  std::copy(name.begin(), name.end(), tape.begin() + 2 + 2);
  uint8_t sum = 0;
  for (std::size_t k = 2; k < 2 + 18; ++k) sum ^= tape[k];
  tape[2 + 18] = sum;
  zxtest::Tape rest;
  rest.Code("game", {0xFB, 0x76, 0x18, 0xFD}, 0x8000);
  tape.insert(tape.end(), rest.bytes().begin(), rest.bytes().end());
  return tape;
}

tapedisk::Outcome FilesOutcome(const Bytes& tape) {
  NoRom rom;
  const tapedisk::Outcome o = tapedisk::MakeTapeDisk(tape.data(), tape.size(), "game.tap", "game",
                                                     rom, tapedisk::Options{});
  EXPECT_EQ(o.route, tapedisk::Route::kFiles) << o.account;
  return o;
}

// A snapshot route's outcome: the 48K's or the 128's snapshot.
tapedisk::Outcome SnapshotOutcome(bool on128, uint8_t im) {
  tapedisk::Outcome o;
  o.route = tapedisk::Route::kSnapshot;
  o.account = "snapshot at PC=8000";
  zxtest::Z80Builder z80(zxtest::Z80Version::k300);
  z80.InterruptMode(im);
  if (on128) z80.Hardware(4).Port7ffd(0x10);
  o.z80 = on128 ? z80.Build128(true) : z80.Build48(true);
  o.model = on128 ? machine48::Model::k128 : machine48::Model::k48;
  o.im = im;
  return o;
}

std::vector<std::string> Names(const tapedisk::Entry& entry) {
  std::vector<std::string> names;
  for (const trdos::DiskFile& f : entry.files) {
    names.push_back(std::string(f.file.name, f.file.name + 8) + static_cast<char>(f.file.type));
  }
  return names;
}

std::vector<trdos::Descriptor> Taken(const std::vector<tapedisk::Entry>& entries) {
  std::vector<trdos::Descriptor> taken;
  for (const tapedisk::Entry& e : entries) {
    for (const trdos::DiskFile& f : e.files) taken.push_back(f.file);
  }
  return taken;
}

std::string Listed(const std::vector<uint8_t>& text) {
  basic::Line line;
  line.number = 1;
  line.text = text;
  return basic::ListLine(line);
}

// The program of a BASIC file of the entry, listed.
std::string ProgramOf(const trdos::DiskFile& f) {
  const basic::ReadOutcome read = basic::ReadProgram(f.bytes.data(), f.file.length, f.file.start);
  return basic::ListProgram(read.program);
}

TEST(TapediskCollection, KeysAreDigitsThenLetters) {
  const std::string keys = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  ASSERT_EQ(keys.size(), tapedisk::kMostEntries);
  for (std::size_t k = 0; k < keys.size(); ++k) {
    EXPECT_EQ(tapedisk::EntryKey(k), static_cast<uint8_t>(keys[k]));
  }
}

// Two tapes of the same names: the second's files take the entry's key, its
// loader loads the renamed code, and the menu starts the renamed loader.
// A program named boot is renamed too: that name is the menu's.
TEST(TapediskCollection, FilesOfTheSameNameTakeTheKey) {
  std::vector<tapedisk::Entry> entries;
  std::string why;
  for (const char* program : {"loader", "loader", "boot"}) {
    tapedisk::Entry entry;
    ASSERT_TRUE(tapedisk::MakeEntry(FilesOutcome(FilesTape(program)), "game", Taken(entries),
                                    entries.size(), &entry, &why))
        << why;
    entries.push_back(entry);
  }
  EXPECT_EQ(Names(entries[0]), (std::vector<std::string>{"loader  B", "game    C"}));
  EXPECT_EQ(Names(entries[1]), (std::vector<std::string>{"loader2 B", "game2   C"}));
  EXPECT_EQ(Names(entries[2]), (std::vector<std::string>{"boot3   B", "game3   C"}));
  EXPECT_EQ(Listed(entries[0].start), "    1 RANDOMIZE USR 15619: REM : LOAD \"loader\"");
  EXPECT_EQ(Listed(entries[1].start), "    1 RANDOMIZE USR 15619: REM : LOAD \"loader2\"");
  EXPECT_EQ(Listed(entries[2].start), "    1 RANDOMIZE USR 15619: REM : LOAD \"boot3\"");
  EXPECT_NE(ProgramOf(entries[1].files[0]).find("LOAD \"game2\"CODE"), std::string::npos)
      << ProgramOf(entries[1].files[0]);
  EXPECT_EQ(entries[1].account,
            "files: 1 line rewritten, 2 files renamed, the tape's message added");
  EXPECT_EQ(entries[0].sectors, 2u);
}

// A magic set keeps the tape's name where it is free, else the first
// characters and the key, within the set's name: 8 characters, 6 in the
// 128 form (whose last digit would become X), one less with '$' for IM 2.
TEST(TapediskCollection, MagicSetsTakeTheKeyWhereTheNameIsTaken) {
  const struct {
    const char* name;
    bool on128;
    uint8_t im;
    std::vector<std::string> first, second;
  } cases[] = {
      {"48K", false, 1, {"snapshotB", "snapshotC"}, {"snapsho2B", "snapsho2C"}},
      {"48K, IM 2", false, 2, {"snapshotB", "$snapshoC"}, {"snapsh2 B", "$snapsh2C"}},
      {"128K",
       true,
       1,
       {"snapshotB", "snapsh  C", "snapsh1 C", "snapsh3 C", "snapsh4 C", "snapsh6 C", "snapsh7 C",
        "snapsh8 C"},
       {"snaps2  B", "snapsX  C", "snapsX1 C", "snapsX3 C", "snapsX4 C", "snapsX6 C", "snapsX7 C",
        "snapsX8 C"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<tapedisk::Entry> entries(2);
    std::string why;
    const tapedisk::Outcome o = SnapshotOutcome(c.on128, c.im);
    ASSERT_TRUE(tapedisk::MakeEntry(o, "snapshot_one", {}, 0, &entries[0], &why)) << why;
    ASSERT_TRUE(tapedisk::MakeEntry(o, "snapshot_two", Taken({entries[0]}), 1, &entries[1], &why))
        << why;
    auto padded = [](std::vector<std::string> names) {
      for (std::string& n : names) {
        if (n.size() < 9) n = n.substr(0, n.size() - 1) + std::string(9 - n.size(), ' ') + n.back();
      }
      return names;
    };
    EXPECT_EQ(Names(entries[0]), padded(c.first));
    EXPECT_EQ(Names(entries[1]), padded(c.second));
    EXPECT_EQ(Listed(entries[1].start).substr(0, 36), "    1 RANDOMIZE USR 15619: REM : RUN");
    EXPECT_EQ(entries[1].account, "snapshot at PC=8000");
  }
}

// Three entries, one column: the heading, the keys and titles, the key
// read from LAST K in any case or as K mode's keyword, and one line each.
TEST(TapediskCollection, MenuListsTheEntriesAndStartsTheChosenOne) {
  std::vector<tapedisk::Entry> entries(3);
  const char* titles[] = {"Jet \"Set\" Willy", "A title longer than the screen is wide", "x\ty"};
  for (std::size_t k = 0; k < entries.size(); ++k) {
    entries[k].title = titles[k];
    entries[k].start =
        basic::Tokenise("RANDOMIZE USR 15619: REM : RUN \"game" + std::to_string(k) + "\"", false);
    entries[k].start.push_back(basic::kEndOfLine);
  }
  const basic::Program menu = tapedisk::MenuProgram("games", entries);
  EXPECT_EQ(basic::ListProgram(menu),
            "   10 CLS : PRINT \"games\"''\"1 Jet 'Set' Willy\"'\"2 A title longer than the "
            "scree\"'\"3 x?y\"\n"
            "   20 PAUSE 0: LET k=PEEK 23560: LET k=k-32*(k>96 AND k<123)-165*(k>229): LET "
            "k=(k-48)*(k>48 AND k<58)+(k-55)*(k>64 AND k<91): IF k<1 OR k>3 THEN GO TO 20\n"
            "   30 CLS : GO TO 30+k\n"
            "   31 RANDOMIZE USR 15619: REM : RUN \"game0\"\n"
            "   32 RANDOMIZE USR 15619: REM : RUN \"game1\"\n"
            "   33 RANDOMIZE USR 15619: REM : RUN \"game2\"\n");
}

// More than 20 entries: two columns, cut to 15 characters, a blank between.
TEST(TapediskCollection, MenuOfManyEntriesHasTwoColumns) {
  std::vector<tapedisk::Entry> entries(tapedisk::kMostEntries);
  for (std::size_t k = 0; k < entries.size(); ++k) {
    entries[k].title = "Title number " + std::to_string(k + 1);
    entries[k].start = {basic::kEndOfLine};
  }
  const std::string listed = basic::ListLine(tapedisk::MenuProgram("games", entries).lines[0]);
  EXPECT_NE(listed.find("''\"1 Title number  J Title number \"'"), std::string::npos) << listed;
  EXPECT_NE(listed.find("'\"H Title number  Z Title number \"'\"I Title number \""),
            std::string::npos)
      << listed;
}

// A disk takes what TR-DOS's catalogue and sectors hold, the menu among
// them, and one key an entry.
TEST(TapediskCollection, DiskWithinTrdosLimits) {
  auto entry_of = [](std::size_t files, uint8_t sectors) {
    tapedisk::Entry e;
    e.title = "t";
    e.start = {basic::kEndOfLine};
    for (std::size_t k = 0; k < files; ++k) {
      trdos::DiskFile f;
      std::snprintf(reinterpret_cast<char*>(f.file.name), 9, "f%07zu", k);
      f.file.type = trdos::kCodeType;
      f.file.length = static_cast<uint16_t>(sectors * 256);
      f.file.sectors = sectors;
      f.bytes.assign(std::size_t{sectors} * 256, 0);
      e.files.push_back(f);
    }
    e.sectors = static_cast<uint32_t>(files * sectors);
    return e;
  };
  // 2544 sectors: nine files of 255, the menu's, and the last entry's.
  const uint8_t kLast = static_cast<uint8_t>(
      2544 - 9 * 255 -
      trdos::BootFile(tapedisk::MenuProgram("games", {entry_of(9, 255), entry_of(1, 1)}))
          .file.sectors);
  const struct {
    const char* name;
    std::vector<tapedisk::Entry> entries;
    bool fits;
  } cases[] = {
      {"127 files and the menu", {entry_of(127, 1)}, true},
      {"128 files and the menu", {entry_of(128, 1)}, false},
      {"the disk filled", {entry_of(9, 255), entry_of(1, kLast)}, true},
      {"one sector more", {entry_of(9, 255), entry_of(1, kLast + 1)}, false},
      {"35 entries", std::vector<tapedisk::Entry>(35, entry_of(1, 1)), true},
      {"36 entries", std::vector<tapedisk::Entry>(36, entry_of(1, 1)), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const tapedisk::CollectionDisk disk = tapedisk::MakeCollectionDisk("games", 1, c.entries);
    EXPECT_EQ(disk.fits, c.fits);
    if (!disk.fits) continue;
    EXPECT_EQ(disk.used + disk.free, 2544);
    EXPECT_EQ(std::string(disk.image.begin() + zxtest::kTrdLabel,
                          disk.image.begin() + zxtest::kTrdLabel + 8),
              "games   ");
  }
}

TEST(TapediskCollection, DiskNames) {
  EXPECT_EQ(tapedisk::CollectionDiskName("games", 1), "games.trd");
  EXPECT_EQ(tapedisk::CollectionDiskName("games", 2), "games-2.trd");
  EXPECT_EQ(tapedisk::CollectionDiskName("games", 12), "games-12.trd");
}

}  // namespace
