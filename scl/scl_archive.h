// The SCL archive and the TR-DOS magic file set written into it: entries,
// magic names, the BASIC loader sector, the paging sector, the register
// frame and the checksum. Pure functions over byte buffers.
#ifndef ZX_SCL_SCL_ARCHIVE_H
#define ZX_SCL_SCL_ARCHIVE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "trdos/catalogue.h"

namespace scl {

constexpr char kSignature[] = "SINCLAIR";
constexpr std::size_t kSignatureSize = 8;
constexpr std::size_t kFileCountField = kSignatureSize;        // after the signature
constexpr std::size_t kArchiveStartSize = kSignatureSize + 1;  // signature and file count
// An entry is the file's TR-DOS descriptor: name, type, start, length, sectors.
constexpr std::size_t kSclEntrySize = trdos::kDescriptorSize;
constexpr std::size_t kTrDosNameSize = trdos::kNameSize;  // a TR-DOS file name, blank padded
constexpr std::size_t kChecksumSize = 4;

// TR-DOS file type letters.
constexpr char kBasicFileType = static_cast<char>(trdos::kBasicType);
constexpr char kCodeFileType = static_cast<char>(trdos::kCodeType);

constexpr uint8_t kLoaderSectors = 1;
constexpr uint8_t kMainSectors = 192;
constexpr uint8_t kBankSectors = 64;
constexpr uint8_t kPagingSectors = 1;
constexpr uint16_t kBankStart = 0xC000;
constexpr uint16_t kBankLength = 0x4000;
constexpr uint16_t kPagingStart = 0x4100;
constexpr uint16_t kPagingLength = 0x0100;
constexpr char kPagingSuffix = '8';
constexpr char kNoSuffix = ' ';
constexpr std::size_t kMagicBaseLimit48 = 8;   // characters of the base in a 48 KB magic name
constexpr std::size_t kMagicBaseLimit128 = 6;  // and in a 128 KB one, which keeps room for the bank
constexpr std::size_t kPagingPortField = 1;    // the paging sector's port 0x7FFD value

// The length of the loader program without the quoted name.
constexpr int kLoaderBaseLength = 21;

enum class Form { k48, k128 };

// Eight name characters, the type letter and a terminator.
struct NameBlock {
  char text[10];
};

// Writes the 14-byte SclEntry: name and type from `name_type` (9 chars).
void EncodeEntry(const char* name_type, uint16_t start, uint16_t length, uint8_t sectors,
                 uint8_t* out);

// Writes the signature and the file count (9 bytes).
void EncodeArchiveStart(uint8_t file_count, uint8_t* out);

// The magic name of `base` (up to its end or first '.'): limit 8 in the
// 48 KB form, 6 in the 128 KB form; '$' first in interrupt mode 2; a final
// digit becomes 'X' in the 128 KB form; `suffix` '0'..'8' is appended (any
// other character means none); blanks to 8, then type 'C'.
NameBlock MakeMagicName(const char* base, Form form, bool interrupt_mode2, char suffix);

// The loader's name: `base` up to its end or first '.', at most 8
// characters, blanks to 8, then type 'B'.
NameBlock MakeLoaderName(const char* base);

// Characters of an 8-character name before its first blank (8 if none).
int QuotedNameLength(const char* name8);

// Fills the 256-byte loader sector quoting the main magic file's name;
// returns n, the number of quoted characters.
int BuildLoaderSector(const char* main_name8, uint8_t* sector);

// Fills the 256-byte paging sector: byte 1 holds the port 0x7FFD value.
void BuildPagingSector(uint8_t port_7ffd, uint8_t* sector);

// Adds bytes, each 0..255, to a 32-bit sum.
uint32_t AddToChecksum(uint32_t sum, const uint8_t* bytes, std::size_t count);

// The registers of a magic frame, as they go onto the stack.
struct MagicFrame {
  uint16_t pc;
  uint16_t af;
  uint16_t bc;
  uint16_t de;
  uint16_t hl;
  uint16_t ix;
  uint16_t iy;
  uint16_t bc_alt;
  uint16_t de_alt;
  uint16_t hl_alt;
  uint16_t af_alt;
  uint8_t interrupt_state;
  uint8_t i;
  uint8_t r;
};

constexpr int kFrameWords = 13;

// The frame's words in push order: PC first (highest), the R word last.
std::array<uint16_t, kFrameWords> FrameWordsInPushOrder(const MagicFrame& frame);

// One word pushed as the Z80 does: the high byte at SP-1, then the low byte
// at SP-2. `store(address, byte, is_high)` puts a byte into the image.
// Returns the lowered stack pointer (modulo 65536).
template <typename StoreByte>
uint16_t PushWord(uint16_t sp, uint16_t word, StoreByte&& store) {
  sp = static_cast<uint16_t>(sp - 1u);
  store(sp, static_cast<uint8_t>(word >> 8), true);
  sp = static_cast<uint16_t>(sp - 1u);
  store(sp, static_cast<uint8_t>(word & 0xFFu), false);
  return sp;
}

// One file of an archive: its entry as the catalogue of a disk takes it, and
// its sectors' bytes as they stand in the archive.
struct ArchiveFile {
  trdos::Descriptor file;
  const uint8_t* data = nullptr;  // file.sectors * 256 bytes, inside the archive
};

// The files of the archive in `bytes`, in archive order; false for bytes
// that are no whole archive: no signature, entries or sectors cut short, or
// a checksum that is not the sum of the bytes before it.
bool ReadArchive(const uint8_t* bytes, std::size_t size, std::vector<ArchiveFile>* files);

}  // namespace scl

#endif
