/*
 * Builds the text line that describes one tape file: a label chosen by type, then name and length,
 * then a start line or load address where the type has one. An unknown type returns early with a
 * line of its own.
 */
#include "quillet/tape_listing.h"

#include <cstdio>

#include "quillet/messages.h"
#include "trdos/names.h"

namespace quillet {

std::string FormatListing(const StagingRecord& record) {
  char text[96];
  std::string line;
  switch (record.type) {
    case kTapeTypeProgram:
      line = "Basic     ";
      break;
    case kTapeTypeNumberArray:
      line = "Array ";
      // A number array's name byte 0x81 less 64 is 0x41, 'A'; a character array reaches the same
      // letter from 0xC1 less 128.
      line += static_cast<char>(static_cast<uint8_t>(record.array_name - 64));
      line += "[] ";
      break;
    case kTapeTypeCharacterArray:
      line = "Array ";
      line += static_cast<char>(static_cast<uint8_t>(record.array_name - 128));
      line += "$[]";
      break;
    case kTapeTypeCode:
      line = "Code      ";
      break;
    default:
      std::snprintf(text, sizeof text, "Unknown header type %d\n", record.type);
      return text;
  }
  // The name as the catalogue gets it.
  StagingRecord shown = record;
  // The fitting changes the name in place, so it works on a copy and the caller's record keeps the
  // tape's own name.
  trdos::FitName(shown.name, trdos::NameUse::kCatalogue);
  std::snprintf(text, sizeof text, " %10s, %5u byte(s)", DisplayName(shown).c_str(),
                static_cast<unsigned>(record.length));
  line += text;
  if (record.type == kTapeTypeProgram && record.param1 < kNoAutostart) {
    std::snprintf(text, sizeof text, ", start line %u", static_cast<unsigned>(record.param1));
    line += text;
  }
  if (record.type == kTapeTypeCode) {
    std::snprintf(text, sizeof text, ", start address 0x%04x",
                  static_cast<unsigned>(record.param1));
    line += text;
  }
  return line + "\n";
}

}  // namespace quillet
