/*
 * Tests how a snapshot becomes an SCL archive, from the output path to the last checksum byte.
 * Write runs the steps in order: it turns a Z80Builder into a header and a memory image, pushes
 * the frame, plans the archive and joins the planned chunks. The frame has to be pushed before
 * planning, because the plan takes the stack pointer that the push returns. The tests compare the
 * bytes with a model archive or parse them back to check names, addresses and lengths.
 */
#include "morvane/archive_plan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "builders/morvane_model.h"
#include "builders/scl_reader.h"
#include "builders/z80_builder.h"
#include "morvane/magic_frame.h"

namespace {

using zxtest::Z80Builder;
using zxtest::Z80Version;
using Bytes = std::vector<uint8_t>;

// The size from OutputPathSize counts the closing zero, and the check demands an exact fit:
// "GAME.scl" needs 9 bytes.
std::string OutputPath(const char* input) {
  std::vector<char> out(morvane::OutputPathSize(input));
  morvane::MakeOutputPath(input, out.data());
  EXPECT_EQ(std::strlen(out.data()) + 1, out.size());
  return out.data();
}

// The cut comes at the last dot, so MY.GAME.Z80 keeps MY.GAME. The dot that opens .Z80 starts no
// extension, so that name only gains one.
TEST(OutputPath, ReplacesOrAddsTheExtensionKeepingTheDirectory) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"GAME.Z80", "GAME.scl"},
               {"GAME", "GAME.scl"},
               {"GAME.", "GAME.scl"},
               {".Z80", ".Z80.scl"},
               {"..\\GAME", "..scl"},
               {"MY.GAME.Z80", "MY.GAME.scl"},
               {"snaps/jet.z80", "snaps/jet.scl"},
               {"C:\\SNAP\\GAME.Z80", "C:\\SNAP\\GAME.scl"},
               {"x.scl", "x.scl"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(OutputPath(c.in), c.out);
  }
}

// The snapshot, its image loaded with `loaded` banks of the builder, the
// frame pushed and the archive assembled from the plan with its checksum.
struct Written {
  Bytes archive;
  // Leaves out the loader, so it is one less than the count byte in the archive.
  int files = 0;
};

Written Write(const Z80Builder& z, const std::vector<int>& loaded, const char* path) {
  morvane::Z80Header h;
  std::copy(z.header().begin(), z.header().end(), h.bytes.begin());
  h.file_length = 100000;
  morvane::MemoryImage image;
  // Banks of the form are allocated whether loaded or not, so an "empty" bank is one that nothing
  // was copied into. `loaded` may name only banks allocated here, since memcpy writes straight
  // through BankData.
  for (int b = 0; b < 8; ++b) {
    if (morvane::FormHasBank(h, b)) {
      EXPECT_TRUE(morvane::AllocBank(image, b));
    }
  }
  image.page_order = morvane::MakePageOrder(morvane::CanMagic128(h), h.bytes[35]);
  for (int b : loaded) std::memcpy(morvane::BankData(image, b), z.Bank(b).data(), 16384);
  const morvane::PushResult pushed =
      morvane::PushFrame(image, morvane::StackPointer(h), morvane::MakeFrame(h));
  EXPECT_EQ(pushed.status, morvane::PushStatus::kOk);
  // Static, so it still holds the previous call's plan when PlanArchive fills it again.
  static morvane::ArchivePlan plan;
  morvane::PlanArchive(h, image, path, pushed.sp, plan);
  Written w;
  w.files = morvane::CountMagicFiles(image, morvane::MagicForm(h));
  for (int i = 0; i < plan.chunk_count; ++i) {
    w.archive.insert(w.archive.end(), plan.chunks[i].data,
                     plan.chunks[i].data + plan.chunks[i].size);
  }
  // The sum covers all the bytes before it, signature and directory included, and is stored low
  // byte first.
  const uint32_t sum = scl::AddToChecksum(0, w.archive.data(), w.archive.size());
  for (int i = 0; i < 4; ++i) w.archive.push_back(static_cast<uint8_t>(sum >> (8 * i)));
  return w;
}

std::vector<std::string> Names(const Bytes& archive) {
  std::vector<std::string> names;
  for (const zxtest::SclFile& f : zxtest::ParseScl(archive).files) names.push_back(f.name_type);
  return names;
}

TEST(MagicSet, Form48HoldsLoaderAndMainFile) {
  Z80Builder z(Z80Version::k145);
  z.Sp(0x8001);
  const Written w = Write(z, {5, 1, 2}, "dir/game.z80");
  EXPECT_EQ(w.files, 1);
  // Signature and count 9, two directory entries of 14, a loader sector of 256, 192 sectors of 256
  // and the checksum of 4: 9 + 28 + 256 + 49152 + 4 = 49449.
  ASSERT_EQ(w.archive.size(), 49449u);
  EXPECT_EQ(w.archive[8], 2);
  EXPECT_EQ(w.archive, zxtest::ModelArchive(z, false, zxtest::BanksOf(z, {5, 1, 2}), "game.scl"));
  const zxtest::SclArchive parsed = zxtest::ParseScl(w.archive);
  ASSERT_TRUE(parsed.well_formed);
  EXPECT_EQ(parsed.files[0].name_type, "game    B");
  EXPECT_EQ(parsed.files[0].start, 25);
  EXPECT_EQ(parsed.files[0].length, 25);
  EXPECT_EQ(parsed.files[1].name_type, "game    C");
  // The start is the stack pointer after the push: 0x8001 less a 26-byte frame. The body still
  // begins at address 0x4000, so offset 0x4000 is address 0x8000.
  EXPECT_EQ(parsed.files[1].start, 0x7FE7);
  EXPECT_EQ(parsed.files[1].sectors, 192);
  // The frame's PC straddles the windows: high byte at 0x8000, low at 0x7FFF.
  EXPECT_EQ(parsed.files[1].body[0x4000], z.header()[7]);
  EXPECT_EQ(parsed.files[1].body[0x3FFF], z.header()[6]);
}

TEST(MagicSet, Form128WritesEachNonEmptyFurtherBankThenPaging) {
  // The main file holds banks 5 and 2 and the paged bank, given by the low three bits of the port.
  // Port 0x10 pages bank 0 and leaves five others; 0x12 pages bank 2, already in the main file, so
  // bank 0 needs its own file and there are six.
  const struct {
    const char* name;
    uint8_t port;
    std::vector<int> loaded;
    // Each bank file adds 14 + 16384 bytes and the paging file 14 + 256. Five banks give 49449 + 5
    // * 16398 + 270 = 131709; no bank file gives 49449 + 270 = 49719.
    std::size_t size;
    std::vector<std::string> names;
  } cases[] = {
      {"bank 0 paged, five bank files",
       0x10,
       {0, 1, 2, 3, 4, 5, 6, 7},
       131709,
       {"jet2    B", "jetX    C", "jetX1   C", "jetX3   C", "jetX4   C", "jetX6   C", "jetX7   C",
        "jetX8   C"}},
      {"bank 2 paged, six bank files",
       0x12,
       {0, 1, 2, 3, 4, 5, 6, 7},
       131709 + 14 + 16384,
       {"jet2    B", "jetX    C", "jetX0   C", "jetX1   C", "jetX3   C", "jetX4   C", "jetX6   C",
        "jetX7   C", "jetX8   C"}},
      {"bank 5 paged, some empty",
       0x05,
       {2, 5, 1, 6},
       49449 + 2 * 14 + 2 * 16384 + 14 + 256,
       {"jet2    B", "jetX    C", "jetX1   C", "jetX6   C", "jetX8   C"}},
      {"further banks all empty",
       0x17,
       {2, 5, 7},
       49449 + 14 + 256,
       {"jet2    B", "jetX    C", "jetX8   C"}},
      {"bank 2 paged, further banks all empty",
       0x1A,
       {2, 5},
       49719,
       {"jet2    B", "jetX    C", "jetX8   C"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Z80Builder z(Z80Version::k300);
    z.Hardware(4).Port7ffd(c.port).Sp(0xC00D);
    const Written w = Write(z, c.loaded, "jet2.z80");
    EXPECT_EQ(w.archive.size(), c.size);
    EXPECT_EQ(w.archive, zxtest::ModelArchive(z, true, zxtest::BanksOf(z, c.loaded), "jet2.scl"));
    EXPECT_EQ(Names(w.archive), c.names);
  }
}

TEST(MagicSet, BankFilesFollowThePageOrderAndEndWithPaging) {
  Z80Builder z(Z80Version::k201);
  z.Hardware(3).Port7ffd(0x12).InterruptMode(0xFE);  // bank 2 paged, interrupt mode 2
  const Written w = Write(z, {0, 1, 2, 3, 4, 5, 6, 7}, "JETPACMAN.Z80");
  EXPECT_EQ(w.files, 8);
  EXPECT_EQ(w.archive[8], 9);
  const zxtest::SclArchive parsed = zxtest::ParseScl(w.archive);
  ASSERT_TRUE(parsed.well_formed);
  // The loader's name is cut to eight characters. Mode 2 puts "$" before the other names, whose
  // base is cut shorter to leave room for the bank digit.
  EXPECT_EQ(Names(w.archive), (std::vector<std::string>{"JETPACMAB", "$JETPA  C", "$JETPA0 C",
                                                        "$JETPA1 C", "$JETPA3 C", "$JETPA4 C",
                                                        "$JETPA6 C", "$JETPA7 C", "$JETPA8 C"}));
  // Banks 2 and 5 are missing because the main file has them. The loader and the main file come
  // first, hence the index 2 + i.
  const int order[] = {0, 1, 3, 4, 6, 7};
  for (int i = 0; i < 6; ++i) {
    const zxtest::SclFile& f = parsed.files[static_cast<std::size_t>(2 + i)];
    EXPECT_EQ(f.start, 0xC000);
    EXPECT_EQ(f.length, 0x4000);
    EXPECT_EQ(f.body, z.Bank(order[i])) << order[i];
  }
  const zxtest::SclFile& paging = parsed.files.back();
  EXPECT_EQ(paging.start, 0x4100);
  EXPECT_EQ(paging.length, 0x0100);
  Bytes sector(256, 0);
  sector[1] = 0x12;
  EXPECT_EQ(paging.body, sector);
  EXPECT_EQ(parsed.files[0].start, 21 + 6);  // "$JETPA" is quoted
}

// Here the base name ends at the first dot after any leading one, unlike in the output path. The
// loader quotes the main file's name, so its length is 21 plus that name unpadded: 21 when empty,
// 22 for "$", 29 for LONGFILE.
TEST(MagicSet, NamesFromAwkwardBaseNames) {
  const struct {
    const char* path;
    bool im2;
    const char* loader;
    const char* main;
    uint16_t loader_length;
  } cases[] = {
      {".Z80.scl", false, "        B", "        C", 21},
      {".Z80.scl", true, "        B", "$       C", 22},
      {"LONGFILENAME.scl", false, "LONGFILEB", "LONGFILEC", 29},
      {"MY.GAME.scl", false, "MY      B", "MY      C", 23},
      {"GAME1.scl", false, "GAME1   B", "GAME1   C", 26},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Z80Builder z(Z80Version::k145);
    z.InterruptMode(c.im2 ? 0x02 : 0x01);
    const Written w = Write(z, {5, 1, 2}, c.path);
    const zxtest::SclArchive parsed = zxtest::ParseScl(w.archive);
    ASSERT_EQ(parsed.files.size(), 2u);
    EXPECT_EQ(parsed.files[0].name_type, c.loader);
    EXPECT_EQ(parsed.files[1].name_type, c.main);
    EXPECT_EQ(parsed.files[0].length, c.loader_length);
  }
}

}  // namespace
