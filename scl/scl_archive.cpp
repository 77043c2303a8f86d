#include "scl/scl_archive.h"

#include <cstring>
#include <vector>

#include "basic/keywords.h"
#include "basic/number.h"
#include "basic/program.h"
#include "common/bytes.h"
#include "trdos/command.h"

namespace scl {

void EncodeEntry(const char* name_type, uint16_t start, uint16_t length, uint8_t sectors,
                 uint8_t* out) {
  trdos::Descriptor descriptor;
  std::memcpy(descriptor.name, name_type, kTrDosNameSize);
  // The type letter is the ninth character, right after the name, where PadName puts it.
  descriptor.type = static_cast<uint8_t>(name_type[kTrDosNameSize]);
  descriptor.start = start;
  descriptor.length = length;
  descriptor.sectors = sectors;
  trdos::EncodeDescriptor(descriptor, out);
}

void EncodeArchiveStart(uint8_t file_count, uint8_t* out) {
  std::memcpy(out, kSignature, kSignatureSize);
  out[kFileCountField] = file_count;
}

namespace {

constexpr uint16_t kLoaderLine = 1;

// Copies `base` up to its end, its first '.', or `limit` characters.
std::size_t CopyBaseText(const char* base, char* out, std::size_t limit) {
  std::size_t length = 0;
  if (base == nullptr) return 0;
  // No terminator is written; the length returned tells PadName where the blanks start.
  while (length < limit && base[length] != '\0' && base[length] != '.') {
    out[length] = base[length];
    ++length;
  }
  return length;
}

void PadName(NameBlock& block, std::size_t length, char type) {
  for (std::size_t i = length; i < kTrDosNameSize; ++i) block.text[i] = ' ';
  block.text[kTrDosNameSize] = type;
  block.text[kTrDosNameSize + 1] = '\0';
}

}  // namespace

// For "game7.sna" in the 128 KB form with suffix '3', the base is cut to "game7", its final digit
// becomes 'X', and the result is "gameX3  " with type 'C'.
NameBlock MakeMagicName(const char* base, Form form, bool interrupt_mode2, char suffix) {
  NameBlock block{};
  const std::size_t limit = form == Form::k128 ? kMagicBaseLimit128 : kMagicBaseLimit48;
  std::size_t length = 0;
  if (interrupt_mode2) block.text[length++] = '$';
  // The '$' counts towards the limit, so in the 128 KB form it leaves five characters for the
  // base.
  length += CopyBaseText(base, block.text + length, limit - length);
  if (form == Form::k128 && length > 0 && block.text[length - 1] >= '0' &&
      block.text[length - 1] <= '9') {
    block.text[length - 1] = 'X';
  }
  if (suffix >= '0' && suffix <= '8') {
    // The suffix follows the name, or takes its last character.
    const std::size_t last = kTrDosNameSize - 1;
    // An eight-character name has no room left: "commando" with suffix '8' becomes "command8". The
    // 128 KB limit of 6 means a character is lost only in the 48 KB form.
    const std::size_t at = length < last ? length : last;
    block.text[at] = suffix;
    length = at + 1;
  }
  PadName(block, length, kCodeFileType);
  return block;
}

NameBlock MakeLoaderName(const char* base) {
  NameBlock block{};
  PadName(block, CopyBaseText(base, block.text, kTrDosNameSize), kBasicFileType);
  return block;
}

int QuotedNameLength(const char* name8) {
  int n = 0;
  while (n < static_cast<int>(kTrDosNameSize) && name8[n] != ' ') ++n;
  // A blank inside the name ends it too: "my game " gives 2.
  return n;
}

int BuildLoaderSector(const char* main_name8, uint8_t* sector) {
  // 1 RANDOMIZE USR 0: REM : GO TO "name" CODE. The line lists USR 0, but
  // the hidden number, the one USR receives, is TR-DOS's entry point.
  namespace token = basic::token;
  const int n = QuotedNameLength(main_name8);
  const basic::NumberForm entry = basic::EncodeNumber(trdos::kCommandEntry);
  basic::Line line;
  line.number = kLoaderLine;
  line.text = {token::kRandomize, token::kUsr, '0', basic::kNumberMark};
  line.text.insert(line.text.end(), entry.begin(), entry.end());
  line.text.insert(line.text.end(), {':', token::kRem, ':', token::kGoTo, '"'});
  line.text.insert(line.text.end(), main_name8, main_name8 + n);
  line.text.insert(line.text.end(), {'"', token::kCode, basic::kEndOfLine});

  basic::Program loader;
  loader.lines.push_back(line);
  const std::vector<uint8_t> bytes = basic::WriteLines(loader);
  // The line takes 21 bytes besides the name, so at most 29 with eight quoted characters. The copy
  // below has no bound of its own and relies on this; the rest of the sector stays zero.
  std::memset(sector, 0, zx::kSectorSize);
  std::memcpy(sector, bytes.data(), bytes.size());
  return n;
}

void BuildPagingSector(uint8_t port_7ffd, uint8_t* sector) {
  std::memset(sector, 0, zx::kSectorSize);
  sector[kPagingPortField] = port_7ffd;
}

// The sum so far is passed in, so a checksum can run over an archive piece by piece. It wraps
// modulo 2^32.
uint32_t AddToChecksum(uint32_t sum, const uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) sum += bytes[i];
  return sum;
}

// The single-byte registers go into the high halves: I = 0x3F with interrupt state 4 makes 0x3F04,
// and R stands above a zero byte. The order fixes the stack layout, as each pushed word lands
// below the one before.
std::array<uint16_t, kFrameWords> FrameWordsInPushOrder(const MagicFrame& f) {
  return {f.pc,
          f.af,
          f.bc,
          f.de,
          f.hl,
          f.ix,
          f.iy,
          f.bc_alt,
          f.de_alt,
          f.hl_alt,
          f.af_alt,
          static_cast<uint16_t>(f.interrupt_state | (f.i << 8)),
          static_cast<uint16_t>(f.r << 8)};
}

bool ReadArchive(const uint8_t* bytes, std::size_t size, std::vector<ArchiveFile>* files) {
  files->clear();
  if (size < kArchiveStartSize + kChecksumSize ||
      std::memcmp(bytes, kSignature, kSignatureSize) != 0) {
    return false;
  }
  const std::size_t count = bytes[kFileCountField];
  std::size_t data = kArchiveStartSize + count * kSclEntrySize;
  if (data + kChecksumSize > size) return false;
  for (std::size_t k = 0; k < count; ++k) {
    const uint8_t* entry = bytes + kArchiveStartSize + k * kSclEntrySize;
    ArchiveFile file;
    std::memcpy(file.file.name, entry, trdos::kNameSize);
    file.file.type = entry[trdos::kNameSize];
    file.file.start = zx::GetLe16(entry + trdos::kNameSize + 1);
    file.file.length = zx::GetLe16(entry + trdos::kNameSize + 3);
    file.file.sectors = entry[trdos::kNameSize + 5];
    const std::size_t length = std::size_t{file.file.sectors} * zx::kSectorSize;
    if (data + length + kChecksumSize > size) return false;
    file.data = bytes + data;
    data += length;
    files->push_back(file);
  }
  if (data + kChecksumSize != size) return false;
  if (zx::GetLe32(bytes + data) != AddToChecksum(0, bytes, data)) return false;
  return true;
}

}  // namespace scl
