// The Z80 snapshots the machine is written as, read back by the tests' own
// reader of the format: every register, the border, the time, the machine
// and its ports, and each page where the format puts it.
#include "machine48/z80_snapshot.h"

#include <gtest/gtest.h>

#include <vector>

#include "builders/z80_reader.h"

namespace {

using machine48::Registers;
using zxtest::Z80Snapshot;

Registers Distinct() {
  Registers r{};
  r.af = 0x1234;
  r.bc = 0x2345;
  r.de = 0x3456;
  r.hl = 0x4567;
  r.af_ = 0x5678;
  r.bc_ = 0x6789;
  r.de_ = 0x789A;
  r.hl_ = 0x89AB;
  r.ix = 0x9ABC;
  r.iy = 0xABCD;
  r.sp = 0xBCDE;
  r.pc = 0xCDEF;
  r.i = 0x3F;
  r.r = 0xC5;  // bit 7 set, which the format keeps apart
  r.im = 2;
  r.iff1 = 1;
  r.iff2 = 0;
  r.halted = false;
  return r;
}

// 16 KB banks that tell each other apart, with runs that the writer packs.
std::vector<uint8_t> Banks(int count) {
  std::vector<uint8_t> bytes(static_cast<std::size_t>(count) * 16384);
  for (std::size_t a = 0; a < bytes.size(); ++a) {
    const std::size_t bank = a / 16384, offset = a % 16384;
    bytes[a] = offset < 300   ? static_cast<uint8_t>(bank)
               : offset < 320 ? 0xED
                              : static_cast<uint8_t>(offset * 7 + bank * 31);
  }
  return bytes;
}

std::vector<uint8_t> Bank(const std::vector<uint8_t>& banks, int n) {
  return std::vector<uint8_t>(banks.begin() + n * 16384, banks.begin() + (n + 1) * 16384);
}

void ExpectRegisters(const Z80Snapshot& z) {
  const Registers r = Distinct();
  EXPECT_EQ(z.af, r.af);
  EXPECT_EQ(z.bc, r.bc);
  EXPECT_EQ(z.de, r.de);
  EXPECT_EQ(z.hl, r.hl);
  EXPECT_EQ(z.af_, r.af_);
  EXPECT_EQ(z.bc_, r.bc_);
  EXPECT_EQ(z.de_, r.de_);
  EXPECT_EQ(z.hl_, r.hl_);
  EXPECT_EQ(z.ix, r.ix);
  EXPECT_EQ(z.iy, r.iy);
  EXPECT_EQ(z.sp, r.sp);
  EXPECT_EQ(z.pc, r.pc);
  EXPECT_EQ(z.i, r.i);
  EXPECT_EQ(z.r, r.r);
  EXPECT_EQ(z.im, r.im);
  EXPECT_NE(z.iff1, 0);
  EXPECT_EQ(z.iff2, 0);
}

TEST(Z80Snapshot, The48KsFieldsAndPages) {
  const std::vector<uint8_t> ram = Banks(3);
  machine48::Snapshot48 s;
  s.registers = Distinct();
  s.ram = ram.data();
  s.border = 5;
  s.frame_tstates = 30001;
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(machine48::WriteZ80(s, &bytes, &error)) << error;
  const Z80Snapshot z = zxtest::ReadZ80Snapshot(bytes, 69888);
  ASSERT_TRUE(z.well_formed) << z.problem;
  ExpectRegisters(z);
  EXPECT_EQ(z.border, 5);
  EXPECT_GE(z.extra_length, 54);
  EXPECT_EQ(z.hardware, 0);  // a 48K
  EXPECT_EQ(z.tstates, 30001u);
  // Page 8 is 0x4000, 4 is 0x8000, 5 is 0xC000; no other.
  ASSERT_EQ(z.pages.size(), 3u);
  EXPECT_EQ(z.pages.at(8), Bank(ram, 0));
  EXPECT_EQ(z.pages.at(4), Bank(ram, 1));
  EXPECT_EQ(z.pages.at(5), Bank(ram, 2));
}

TEST(Z80Snapshot, The128sFieldsBanksPortsAndAy) {
  const std::vector<uint8_t> banks = Banks(machine48::kBanks);
  machine48::Snapshot128 s;
  s.registers = Distinct();
  s.banks = banks.data();
  s.border = 2;
  s.frame_tstates = 70001;
  s.port_7ffd = 0x13;
  for (int k = 0; k < machine48::kAyRegisters; ++k)
    s.ay[static_cast<std::size_t>(k)] = static_cast<uint8_t>(0x10 + k);
  s.ay_selected = 7;
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(machine48::WriteZ80(s, &bytes, &error)) << error;
  const Z80Snapshot z = zxtest::ReadZ80Snapshot(bytes, 70908);
  ASSERT_TRUE(z.well_formed) << z.problem;
  ExpectRegisters(z);
  EXPECT_EQ(z.border, 2);
  EXPECT_EQ(z.hardware, 4);  // a 128 (version 3)
  EXPECT_EQ(z.tstates, 70001u);
  EXPECT_EQ(z.port_7ffd, 0x13);
  EXPECT_EQ(z.ay_selected, 7);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(z.ay[static_cast<std::size_t>(k)], 0x10 + k) << k;
  // Page n + 3 holds bank n.
  ASSERT_EQ(z.pages.size(), 8u);
  for (int n = 0; n < machine48::kBanks; ++n) EXPECT_EQ(z.pages.at(n + 3), Bank(banks, n)) << n;
}

}  // namespace
