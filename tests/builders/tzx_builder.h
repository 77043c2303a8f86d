// Builds TZX tapes (version 1.20) block by block, with encoders of its own,
// and a zip archive that stores one file.
#ifndef ZX_TESTS_BUILDERS_TZX_BUILDER_H
#define ZX_TESTS_BUILDERS_TZX_BUILDER_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "builders/tap_builder.h"

namespace zxtest {

// A TZX tape: the signature and version, then each block as added: its id
// and its fields, little endian.
class TzxTape {
 public:
  TzxTape() { Raw({'Z', 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20}); }

  // 0x10, standard speed: pause (ms), length, the block's bytes (flag, data, checksum).
  TzxTape& Standard(const TapBytes& block, uint16_t pause = 1000) {
    Byte(0x10).Word(pause).Word(static_cast<uint16_t>(block.size()));
    return Raw(block);
  }
  // A whole TAP file's blocks, each as a standard speed block.
  TzxTape& StandardBlocks(const TapBytes& tap) {
    for (std::size_t at = 0; at + 2 <= tap.size();) {
      const std::size_t n = tap[at] | (tap[at + 1] << 8);
      Standard(TapBytes(tap.begin() + at + 2, tap.begin() + at + 2 + n));
      at += 2 + n;
    }
    return *this;
  }
  // 0x11, turbo speed: pilot, sync 1 and 2, bit 0 and bit 1 pulses, pilot
  // pulses, bits of the last byte, pause, length (3 bytes), the bytes.
  TzxTape& Turbo(const TapBytes& block) {
    Byte(0x11).Word(1500).Word(500).Word(550).Word(600).Word(1200).Word(3000).Byte(8);
    return Word(500).Triple(block.size()).Raw(block);
  }
  // 0x12, pure tone: pulse length, pulses.
  TzxTape& PureTone(uint16_t length = 2168, uint16_t pulses = 3223) {
    return Byte(0x12).Word(length).Word(pulses);
  }
  // 0x13, pulse sequence: count, then each pulse's length.
  TzxTape& Pulses(std::initializer_list<uint16_t> lengths) {
    Byte(0x13).Byte(static_cast<uint8_t>(lengths.size()));
    for (uint16_t length : lengths) Word(length);
    return *this;
  }
  // 0x14, pure data: bit 0 and bit 1 pulses, bits of the last byte, pause,
  // length (3 bytes), the bytes.
  TzxTape& PureData(const TapBytes& block) {
    return Byte(0x14).Word(600).Word(1200).Byte(8).Word(500).Triple(block.size()).Raw(block);
  }
  // 0x15, direct recording: T-states per sample, pause, bits of the last
  // byte, length (3 bytes), the samples.
  TzxTape& DirectRecording(const TapBytes& samples) {
    return Byte(0x15).Word(79).Word(0).Byte(8).Triple(samples.size()).Raw(samples);
  }
  // 0x18, CSW recording: block length (4 bytes), pause, sample rate (3
  // bytes), compression (1: RLE), pulses (4 bytes), the RLE bytes.
  TzxTape& Csw(const TapBytes& pulses) {
    Byte(0x18).Dword(static_cast<uint32_t>(10 + pulses.size())).Word(0).Triple(44100).Byte(1);
    return Dword(static_cast<uint32_t>(pulses.size())).Raw(pulses);
  }
  // 0x19, generalised data with no pilot: block length (4 bytes), pause,
  // pilot symbols (4 bytes), their pulses and alphabet (none), data symbols
  // (4 bytes), 2 pulses each, an alphabet of 2 (0 and 1 as the ROM's), the
  // symbol table, then one bit per symbol.
  TzxTape& Generalised(const TapBytes& bytes) {
    const uint32_t symbols = static_cast<uint32_t>(bytes.size() * 8);
    Byte(0x19).Dword(static_cast<uint32_t>(14 + 10 + bytes.size())).Word(0);
    Dword(0).Byte(0).Byte(0).Dword(symbols).Byte(2).Byte(2);
    Byte(0).Word(855).Word(855).Byte(0).Word(1710).Word(1710);
    return Raw(bytes);
  }
  // 0x20, pause (ms).
  TzxTape& Pause(uint16_t ms) { return Byte(0x20).Word(ms); }
  // 0x21 group start with its name, 0x22 group end.
  TzxTape& Group(const std::string& name) { return Byte(0x21).Text(name).Byte(0x22); }
  // 0x23, jump: relative block number (signed).
  TzxTape& Jump(int16_t blocks) { return Byte(0x23).Word(static_cast<uint16_t>(blocks)); }
  // 0x24 loop start with its repetitions, 0x25 loop end, around nothing.
  TzxTape& Loop(uint16_t times) { return Byte(0x24).Word(times).Byte(0x25); }
  // 0x2A, stop the tape in 48K mode: length 0.
  TzxTape& Stop48() { return Byte(0x2A).Dword(0); }
  // 0x2B, set the signal level: length 1, the level.
  TzxTape& SignalLevel(uint8_t level) { return Byte(0x2B).Dword(1).Byte(level); }
  // 0x30, text description.
  TzxTape& Comment(const std::string& text) { return Byte(0x30).Text(text); }
  // 0x31, message: seconds to show it, the text.
  TzxTape& Message(const std::string& text) { return Byte(0x31).Byte(2).Text(text); }
  // 0x32, archive information: length, count, then each text's id,
  // length and characters (id 0x00 is the title).
  TzxTape& ArchiveInfo(const std::vector<std::pair<uint8_t, std::string>>& texts) {
    std::size_t length = 1;
    for (const auto& text : texts) length += 2 + text.second.size();
    Byte(0x32).Word(static_cast<uint16_t>(length)).Byte(static_cast<uint8_t>(texts.size()));
    for (const auto& text : texts) Byte(text.first).Text(text.second);
    return *this;
  }
  // 0x33, hardware type: count, then type, id and how the tape uses it.
  TzxTape& Hardware() { return Byte(0x33).Byte(1).Byte(0).Byte(1).Byte(1); }
  // 0x35, custom information: a 16-character id, length (4 bytes), the bytes.
  TzxTape& Custom(const std::string& id, const TapBytes& bytes) {
    Byte(0x35);
    for (std::size_t i = 0; i < 16; ++i) Byte(static_cast<uint8_t>(i < id.size() ? id[i] : ' '));
    return Dword(static_cast<uint32_t>(bytes.size())).Raw(bytes);
  }
  // 0x5A, the "glue" block of tapes put together: "XTape!", 0x1A, version.
  TzxTape& Glue() { return Raw({0x5A, 'X', 'T', 'a', 'p', 'e', '!', 0x1A, 1, 20}); }

  // Bytes as they are: a block of an id of its own, or a cut.
  TzxTape& Raw(const TapBytes& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  TzxTape& Raw(std::initializer_list<uint8_t> bytes) { return Raw(TapBytes(bytes)); }
  const TapBytes& bytes() const { return bytes_; }

 private:
  TzxTape& Byte(uint8_t b) {
    bytes_.push_back(b);
    return *this;
  }
  TzxTape& Word(uint16_t w) {
    return Byte(static_cast<uint8_t>(w & 0xFF)).Byte(static_cast<uint8_t>(w >> 8));
  }
  TzxTape& Triple(std::size_t n) {
    return Byte(static_cast<uint8_t>(n & 0xFF))
        .Byte(static_cast<uint8_t>((n >> 8) & 0xFF))
        .Byte(static_cast<uint8_t>((n >> 16) & 0xFF));
  }
  TzxTape& Dword(uint32_t n) { return Triple(n).Byte(static_cast<uint8_t>(n >> 24)); }
  // A length byte and the characters.
  TzxTape& Text(const std::string& text) {
    Byte(static_cast<uint8_t>(text.size()));
    return Raw(TapBytes(text.begin(), text.end()));
  }

  TapBytes bytes_;
};

// A PZX tape: the header block, then each block as added: its tag, its
// length (4 bytes) and its fields, little endian.
class PzxTape {
 public:
  // PZXT, version 1.0.
  PzxTape() { Tag("PZXT", {1, 0}); }
  // PULS: a pilot tone of the ROM's (3223 pulses of 2168 T-states, as a
  // count with the top bit set and the length), then the two sync pulses.
  PzxTape& Pilot() { return Tag("PULS", {0x97, 0x8C, 0x78, 0x08, 0x9B, 0x02, 0xDF, 0x02}); }
  // DATA: bits (4 bytes, top bit the initial level), tail, pulses of a 0
  // and of a 1, their lengths, the bytes. The ROM's pulses are 855 and 1710
  // T-states, two of each.
  PzxTape& Data(const TapBytes& bytes, uint16_t zero = 855, uint16_t one = 1710) {
    TapBytes body;
    const uint32_t bits = static_cast<uint32_t>(bytes.size() * 8) | 0x80000000u;
    for (int k = 0; k < 4; ++k) body.push_back(static_cast<uint8_t>(bits >> (8 * k)));
    for (uint16_t w : {uint16_t{945}}) Push(body, w);
    body.push_back(2);
    body.push_back(2);
    for (uint16_t w : {zero, zero, one, one}) Push(body, w);
    body.insert(body.end(), bytes.begin(), bytes.end());
    return Tag("DATA", body);
  }
  const TapBytes& bytes() const { return bytes_; }

 private:
  static void Push(TapBytes& to, uint16_t w) {
    to.push_back(static_cast<uint8_t>(w & 0xFF));
    to.push_back(static_cast<uint8_t>(w >> 8));
  }
  PzxTape& Tag(const char* tag, const TapBytes& body) {
    bytes_.insert(bytes_.end(), tag, tag + 4);
    const uint32_t n = static_cast<uint32_t>(body.size());
    for (int k = 0; k < 4; ++k) bytes_.push_back(static_cast<uint8_t>(n >> (8 * k)));
    bytes_.insert(bytes_.end(), body.begin(), body.end());
    return *this;
  }

  TapBytes bytes_;
};

// The CRC-32 of zip archives (reflected, polynomial 0xEDB88320).
inline uint32_t ZipCrc(const TapBytes& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// A zip archive that stores (method 0) one file under `name`: its local
// header and bytes, the central directory's entry, the end record.
inline TapBytes StoredZip(const std::string& name, const TapBytes& file) {
  TapBytes zip;
  auto word = [&zip](uint32_t w) {
    zip.push_back(static_cast<uint8_t>(w & 0xFF));
    zip.push_back(static_cast<uint8_t>(w >> 8));
  };
  auto dword = [&word](uint32_t d) {
    word(d & 0xFFFF);
    word(d >> 16);
  };
  const uint32_t crc = ZipCrc(file);
  const uint32_t size = static_cast<uint32_t>(file.size());
  const uint16_t name_length = static_cast<uint16_t>(name.size());
  // Local header: signature, version, flags, method, time, date, CRC,
  // sizes, name length, extra length, name.
  dword(0x04034B50);
  for (uint32_t w : {20u, 0u, 0u, 0u, 0x21u}) word(w);
  for (uint32_t d : {crc, size, size}) dword(d);
  word(name_length);
  word(0);
  zip.insert(zip.end(), name.begin(), name.end());
  zip.insert(zip.end(), file.begin(), file.end());
  const uint32_t directory = static_cast<uint32_t>(zip.size());
  // Central directory: signature, versions, flags, method, time, date, CRC,
  // sizes, name, extra and comment lengths, disk, attributes, offset, name.
  dword(0x02014B50);
  for (uint32_t w : {20u, 20u, 0u, 0u, 0u, 0x21u}) word(w);
  for (uint32_t d : {crc, size, size}) dword(d);
  for (uint32_t w : {static_cast<uint32_t>(name_length), 0u, 0u, 0u, 0u}) word(w);
  dword(0);
  dword(0);
  zip.insert(zip.end(), name.begin(), name.end());
  const uint32_t directory_size = static_cast<uint32_t>(zip.size()) - directory;
  // End record: signature, disks, entries, the directory's size and place, comment.
  dword(0x06054B50);
  for (uint32_t w : {0u, 0u, 1u, 1u}) word(w);
  dword(directory_size);
  dword(directory);
  word(0);
  return zip;
}

}  // namespace zxtest

#endif
