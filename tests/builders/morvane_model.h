// What morvane must write, worked out apart from its code.
#ifndef ZX_TESTS_BUILDERS_MORVANE_MODEL_H
#define ZX_TESTS_BUILDERS_MORVANE_MODEL_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "builders/scl_reader.h"
#include "builders/z80_builder.h"

namespace zxtest {

using BankSet = std::array<std::vector<uint8_t>, 8>;

// Empty banks (all zero).
inline BankSet ZeroBanks() {
  BankSet banks;
  // Each bank gets its full size here, because ModelArchive writes the frame by index and copies
  // whole banks out.
  for (auto& b : banks) b.assign(Z80Builder::kBank, 0);
  return banks;
}

// The builder's banks `numbers`, the others zero.
inline BankSet BanksOf(const Z80Builder& z, const std::vector<int>& numbers) {
  BankSet banks = ZeroBanks();
  for (int n : numbers) banks[static_cast<std::size_t>(n)] = z.Bank(n);
  return banks;
}

inline std::string ModelMagicName(const std::string& base, bool form128, bool im2, char suffix) {
  // The limit counts the leading "$". The shorter one leaves room for a suffix: with form128 and
  // im2, "game12" is cut to "$game1", then becomes "$gameX", and with suffix '3' "$gameX3".
  const std::size_t limit = form128 ? 6 : 8;
  std::string name = im2 ? "$" : "";
  for (char c : base) {
    if (c == '.' || name.size() >= limit) break;
    name += c;
  }
  if (form128 && !name.empty() && name.back() >= '0' && name.back() <= '9') name.back() = 'X';
  // A blank suffix means none; the name is then only padded to 8 characters before the type
  // letter.
  if (suffix != ' ') {
    if (name.size() >= 8) name.resize(7);
    name += suffix;
  }
  name.resize(8, ' ');
  return name + "C";
}

inline std::string ModelLoaderName(const std::string& base) {
  // Unlike ModelMagicName, this takes no "$", keeps a final digit and allows 8 characters in both
  // forms.
  std::string name;
  for (char c : base) {
    if (c == '.' || name.size() >= 8) break;
    name += c;
  }
  name.resize(8, ' ');
  return name + "B";
}

// The whole archive for snapshot `z` whose banks hold `banks` before the frame.
inline std::vector<uint8_t> ModelArchive(const Z80Builder& z, bool form128, BankSet banks,
                                         const std::string& base) {
  const auto& h = z.header();
  // Offsets past the end of a short header read as 0, so the paging byte at 35 then selects bank
  // 0.
  auto at = [&h](std::size_t o) -> uint8_t { return o < h.size() ? h[o] : 0; };
  const bool im2 = (at(29) & 3) == 2;
  const int paged = at(35) & 7;
  // The banks seen at 0x4000, 0x8000 and 0xC000, in that order. When `paged` is 5 or 2 that bank
  // stands here twice, and `further` keeps all six of its candidates.
  const std::array<int, 3> windows = form128 ? std::array<int, 3>{5, 2, paged}
                                             : std::array<int, 3>{5, 1, 2};
  std::vector<int> further;
  if (form128) {
    for (int b : {0, 1, 3, 4, 6, 7}) {
      if (b != paged) further.push_back(b);
    }
  }
  // The frame, from the final SP upwards.
  const bool v1 = z.version() == Z80Version::k145;
  const uint8_t pc_lo = v1 ? at(6) : at(32), pc_hi = v1 ? at(7) : at(33);
  // Laid out as words to be popped, low byte first, ending with the PC. Header byte 28 becomes bit
  // 2 of the byte below I, where the Z80 keeps its parity flag when AF is popped.
  const uint8_t frame[26] = {0x00,
                             static_cast<uint8_t>(at(11) & 0x7F),
                             static_cast<uint8_t>(at(28) ? 4 : 0),
                             at(10),
                             at(22),
                             at(21),
                             at(19),
                             at(20),
                             at(17),
                             at(18),
                             at(15),
                             at(16),
                             at(23),
                             at(24),
                             at(25),
                             at(26),
                             at(4),
                             at(5),
                             at(13),
                             at(14),
                             at(2),
                             at(3),
                             at(1),
                             at(0),
                             pc_lo,
                             pc_hi};
  const uint16_t sp = static_cast<uint16_t>(at(8) | at(9) << 8);
  // The frame ends just below the saved SP, so popping all 26 bytes brings SP back to it: from
  // 0x8000 it starts at 0x7FE6, with the PC at 0x7FFE.
  const uint16_t start = static_cast<uint16_t>(sp - 26);
  for (int k = 0; k < 26; ++k) {
    // The top two bits pick the window and the rest the offset: 0x7FE6 gives window 0, offset
    // 0x3FE6. The frame must lie at 0x4000 or above, since `windows` has only three entries. An SP
    // of 0 wraps to a start of 0xFFE6 and fits.
    const uint16_t a = static_cast<uint16_t>(start + k - 0x4000);
    banks[static_cast<std::size_t>(windows[a >> 14])][a & 0x3FFF] = frame[k];
  }
  std::vector<int> written;
  for (int b : further) {
    // A bank of zeros gets neither an entry nor a body, so the file count below depends on this
    // list.
    bool empty = true;
    for (uint8_t v : banks[static_cast<std::size_t>(b)]) empty = empty && v == 0;
    if (!empty) written.push_back(b);
  }

  const std::string main_name = ModelMagicName(base, form128, im2, ' ');
  // The length without padding, since the BASIC line quotes the name bare: 4 for "game".
  const std::size_t n = main_name.find(' ') == std::string::npos ? 8 : main_name.find(' ');
  std::vector<uint8_t> out;
  auto text = [&out](const std::string& s) { out.insert(out.end(), s.begin(), s.end()); };
  auto word = [&out](unsigned w) {
    out.push_back(static_cast<uint8_t>(w & 0xFF));
    out.push_back(static_cast<uint8_t>(w >> 8));
  };
  text("SINCLAIR");
  out.push_back(static_cast<uint8_t>(form128 ? 3 + written.size() : 2));
  // 21 + n is the whole program line: 4 bytes of number and length, then 17 + n of text with its
  // 0x0D.
  text(ModelLoaderName(base)), word(21 + n), word(21 + n), out.push_back(1);
  text(main_name), word(start), word(0), out.push_back(192);
  for (int b : written) {
    text(ModelMagicName(base, form128, im2, static_cast<char>('0' + b)));
    word(0xC000), word(0x4000), out.push_back(64);
  }
  // Suffix '8' cannot clash with the bank files, whose digits stop at 7.
  if (form128)
    text(ModelMagicName(base, form128, im2, '8')), word(0x4100), word(0x100), out.push_back(1);
  // 1 RANDOMIZE USR 0:REM :GO TO "name" CODE
  const uint8_t line[] = {0x00, 0x01, static_cast<uint8_t>(17 + n),
                          0x00, 0xF9, 0xC0,
                          0x30, 0x0E, 0x00,
                          0x00, 0x03, 0x3D,
                          0x00, 0x3A, 0xEA,
                          0x3A, 0xEC, 0x22};
  // The line shows the digit 0, but the five-byte form after 0x0E holds 0x3D03, and BASIC uses
  // that.
  std::vector<uint8_t> sector(line, line + sizeof line);
  sector.insert(sector.end(), main_name.begin(), main_name.begin() + static_cast<long>(n));
  sector.push_back(0x22), sector.push_back(0xAF), sector.push_back(0x0D);
  sector.resize(256, 0);
  out.insert(out.end(), sector.begin(), sector.end());
  // Bodies carry no label, so they must follow the order of the entries: loader, windows, further
  // banks, paging.
  for (int w : windows) {
    const auto& bank = banks[static_cast<std::size_t>(w)];
    out.insert(out.end(), bank.begin(), bank.end());
  }
  for (int b : written) {
    const auto& bank = banks[static_cast<std::size_t>(b)];
    out.insert(out.end(), bank.begin(), bank.end());
  }
  if (form128) {
    std::vector<uint8_t> paging(256, 0);
    // The whole paging byte is kept, not just the three bank bits.
    paging[1] = at(35);
    out.insert(out.end(), paging.begin(), paging.end());
  }
  // This comes last because the sum covers every byte already in `out`.
  AppendSclChecksum(out);
  return out;
}

}  // namespace zxtest

#endif
