/*
 * Forms tape files out of the results of the block reader and gives them their names and byte
 * layout. PairBlock keeps one bit between calls, whether a header waits, while the header itself
 * waits in context.record. A data block with no waiting header goes through MakeUpHeader, which
 * fills that same record. The finished record can then be listed, or packed into 20 bytes and
 * unpacked again.
 */
#include "quillet/tape_files.h"

#include <cstdio>
#include <cstring>

#include "common/bytes.h"
#include "quillet/messages.h"
#include "quillet/tap_reader.h"

namespace quillet {

PairingStep PairBlock(Pairing& pairing, int block_result, TapContext& context) {
  if (block_result == kTapHeader) {
    // A second header replaces the pending one without a word.
    pairing.header_pending = true;
    return PairingStep::kWait;
  }
  // The end of the tape and a fault both stop the pairing, and a waiting header stays marked as
  // pending.
  if (block_result != kTapData) return PairingStep::kStop;
  if (!pairing.header_pending) {
    MakeUpHeader(context);
    return PairingStep::kComplete;
  }
  // Cleared before the lengths are compared, so a mismatch uses up the header too: a data block
  // straight after it is treated as headerless.
  pairing.header_pending = false;
  return context.payload_length == context.record.length ? PairingStep::kComplete
                                                         : PairingStep::kLengthMismatch;
}

void MakeUpHeader(TapContext& context) {
  StagingRecord& record = context.record;
  record.valid = 1;
  record.type = kTypeCode;
  // Counted up before the name is made, so a count of 0 gives the first block 01. Screens and
  // other code share the one count.
  context.headerless_count = static_cast<uint16_t>(context.headerless_count + 1);
  const bool screen = context.payload_length == kScreenSize;
  char name[32];
  // The blanks bring both forms to ten characters while the count has two digits: "screen01  " and
  // "code02    ".
  std::snprintf(name, sizeof name, screen ? "screen%02X  " : "code%02X    ",
                static_cast<unsigned>(context.headerless_count));
  // Past 0xFF the name has 11 characters and fills the terminator's place
  // too; past 0xFFF it keeps its first 11.
  std::memset(record.name, 0, sizeof record.name);
  const std::size_t length = std::strlen(name);
  std::memcpy(record.name, name, length < sizeof record.name ? length : sizeof record.name);
  record.param1 = screen ? kScreenStart : 0;
  record.length = context.payload_length;
  record.param2 = kMadeUpParam2;
  record.array_name = 0;
}

std::string FormatListing(const StagingRecord& record) {
  char text[96];
  std::string line;
  switch (record.type) {
    case kTypeProgram:
      line = "Basic     ";
      break;
    case kTypeNumberArray:
      line = "Array ";
      // The subtraction turns the tape's name byte into a capital letter: 0x81 - 64 = 0x41, 'A'. A
      // character array has 0xC1 for the same letter, hence 128 below.
      line += static_cast<char>(static_cast<uint8_t>(record.array_name - 64));
      line += "[] ";
      break;
    case kTypeCharacterArray:
      line = "Array ";
      line += static_cast<char>(static_cast<uint8_t>(record.array_name - 128));
      line += "$[]";
      break;
    case kTypeCode:
      line = "Code      ";
      break;
    default:
      std::snprintf(text, sizeof text, "Unknown header type %d\n", record.type);
      return text;
  }
  std::snprintf(text, sizeof text, " %10s, %5u byte(s)", DisplayName(record).c_str(),
                static_cast<unsigned>(record.length));
  line += text;
  // For a program, param1 is a line number only below kNoAutostart; other values print no start
  // line.
  if (record.type == kTypeProgram && record.param1 < kNoAutostart) {
    std::snprintf(text, sizeof text, ", start line %u", static_cast<unsigned>(record.param1));
    line += text;
  }
  if (record.type == kTypeCode) {
    std::snprintf(text, sizeof text, ", start address 0x%04x",
                  static_cast<unsigned>(record.param1));
    line += text;
  }
  return line + "\n";
}

// Fields are placed one by one, so the file does not depend on the struct's padding. The name
// takes its full 11 bytes, offsets 2 to 12, terminator place included.
void EncodeStagingRecord(const StagingRecord& record, uint8_t* out) {
  out[0] = record.valid;
  out[1] = record.type;
  std::memcpy(out + 2, record.name, sizeof record.name);
  out[13] = record.array_name;
  zx::PutLe16(out + 14, record.length);
  zx::PutLe16(out + 16, record.param1);
  zx::PutLe16(out + 18, record.param2);
}

// Must mirror EncodeStagingRecord offset for offset. Nothing is tested here: valid and type come
// back as whatever the bytes hold.
StagingRecord DecodeStagingRecord(const uint8_t* bytes) {
  StagingRecord record;
  record.valid = bytes[0];
  record.type = bytes[1];
  std::memcpy(record.name, bytes + 2, sizeof record.name);
  record.array_name = bytes[13];
  record.length = zx::GetLe16(bytes + 14);
  record.param1 = zx::GetLe16(bytes + 16);
  record.param2 = zx::GetLe16(bytes + 18);
  return record;
}

std::string StagingName(int k) {
  char name[kStagingNameSize];
  // The mask holds the number to four digits, so the name is 12 characters and fits with its
  // terminator. 26 gives "_ZX001A_.@@@"; 65536 gives the same name as 0.
  std::snprintf(name, sizeof name, "_ZX%04X_.@@@", static_cast<unsigned>(k) & 0xFFFF);
  return name;
}

namespace {

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// The name grows with the TAP name: no length is refused here; a name the
// system cannot create is reported when the image is created.
std::string MakeTrdName(const char* tap_name) {
  // A slash counts only when there is no backslash at all: "a/b\c.tap" gives "c.trd", but
  // "a\b/c.tap" gives "b/c.trd".
  const char* cut = std::strrchr(tap_name, '\\');
  if (cut == nullptr) cut = std::strrchr(tap_name, '/');
  std::string name = cut == nullptr ? tap_name : cut + 1;
  const std::size_t length = name.size();
  // Five characters leave at least one before the extension: "x.TAP" becomes "x.trd", while a bare
  // ".tap" becomes ".tap.trd".
  bool has_tap = length >= 5;
  for (std::size_t i = 0; has_tap && i < 4; ++i) {
    has_tap = FoldCase(name[length - 4 + i]) == ".tap"[i];
  }
  if (has_tap) name.resize(length - 4);
  return name + ".trd";
}

}  // namespace quillet
