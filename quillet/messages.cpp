/*
 * Builds message texts as strings and leaves the writing to the caller. Tape file names pass
 * through DisplayName on their way in, and FormatLeftOff picks the text that fits a refusal. The
 * warnings are whole lines, while the three libspectrum faults at the end are fragments that
 * FormatTapError wraps into a line.
 */
#include "quillet/messages.h"

#include "common/format.h"

namespace quillet {

using zx::Format;

// The loop stops at the first zero or after the array's 11 bytes, so a made-up name that fills all
// of them needs no terminator.
std::string DisplayName(const StagingRecord& record) {
  std::string name;
  for (uint8_t c : record.name) {
    if (c == 0) break;
    name += static_cast<char>(c);
  }
  return name;
}

// The message goes in as an argument, not as the format, so a '%' in libspectrum's reason is not
// taken for a conversion. "bad checksum of TAP header" becomes ": bad checksum of TAP header !".
std::string FormatTapError(const char* message) {
  std::string text;
  if (message != nullptr && *message != '\0') text = Format(": %s", message);
  return text + " !\n";
}

// This text names the tape before the header, while the three below name the block first; the
// arguments must follow each text's own order.
std::string FormatLengthWarning(const char* tap_name, const StagingRecord& header) {
  return Format(
      "V TAP souboru %s za hlavickou %s nasleduje blok s jinou delkou,\n"
      "nez deklaruje hlavicka ! Hlavicka i blok budou ignorovany !\n",
      tap_name, DisplayName(header).c_str());
}

std::string FormatNoRoom(const char* tap_name, const StagingRecord& record) {
  return Format("Pro ulozeni bloku '%s' z TAP souboru %s je nedostatek mista !\n",
                DisplayName(record).c_str(), tap_name);
}

std::string FormatCatalogueFull(const char* tap_name, const StagingRecord& record) {
  return Format(
      "Blok '%s' z TAP souboru %s se uz nevejde do katalogu (nejvic 128 souboru), "
      "bude ignorovan !\n",
      DisplayName(record).c_str(), tap_name);
}

std::string FormatTooLong(const char* tap_name, const StagingRecord& record) {
  return Format(
      "Blok '%s' z TAP souboru %s je na TR-DOS soubor prilis dlouhy "
      "(vic nez 255 sektoru), bude ignorovan !\n",
      DisplayName(record).c_str(), tap_name);
}

std::string FormatLeftOff(LeftOff reason, const char* tap_name, const StagingRecord& record) {
  switch (reason) {
    case LeftOff::kCatalogueFull:
      return FormatCatalogueFull(tap_name, record);
    case LeftOff::kTooLong:
      return FormatTooLong(tap_name, record);
    case LeftOff::kNoRoom:
      return FormatNoRoom(tap_name, record);
    case LeftOff::kNone:
      break;
  }
  // Reached by kNone; as the switch has no default, a compiler can warn of a reason that lacks a
  // case.
  return "";
}

#if ZX_QUILLET_TAPES
std::string FormatTitle(const std::string& title) { return "Title: " + title + "\n"; }

std::string FormatTapeNote(const char* tape_name, const tape::Note& note) {
  const char* type = tape::TypeName(note.type);
  switch (note.fate) {
    case tape::Fate::kOwnLoader:
      return Format(
          "Block %zu (%s) of tape %s is kept as a data block: "
          "only the tape's own loader loads it !\n",
          note.block, type, tape_name);
    case tape::Fate::kSound:
      return Format(
          "Block %zu (%s) of tape %s is left out: "
          "it holds sound that no decoder reads back !\n",
          note.block, type, tape_name);
    case tape::Fate::kEmpty:
      return Format("Block %zu (%s) of tape %s is left out: it holds no byte !\n", note.block, type,
                    tape_name);
    case tape::Fate::kTooLong:
      return Format(
          "Block %zu (%s) of tape %s is left out: "
          "its %zu bytes are more than a TAP block holds !\n",
          note.block, type, tape_name, note.length);
  }
  return "";
}

std::string TapeDamagedMessage(const char* tape_name, const std::string& reason) {
  return Format("tape %s cannot be read: %s", tape_name, reason.c_str());
}

std::string NoDataBlockMessage(const char* tape_name) {
  return Format("tape %s holds no data block", tape_name);
}

// After this message ConvertLibraryTape returns -1 and the run stops; after the two above it
// returns 0 and the next tape follows.
std::string NoLibraryMessage(const char* tape_name, const std::string& reason) {
  return Format("tape %s needs libspectrum, which cannot be loaded: %s", tape_name, reason.c_str());
}
#endif

}  // namespace quillet
