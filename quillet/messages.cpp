#include "quillet/messages.h"

#include "common/format.h"

namespace quillet {

using zx::Format;

std::string DisplayName(const StagingRecord& record) {
  std::string name;
  for (uint8_t c : record.name) {
    if (c == 0) break;
    name += static_cast<char>(c);
  }
  return name;
}

std::string FormatTapError(const char* message) {
  std::string text;
  if (message != nullptr && *message != '\0') text = Format(": %s", message);
  return text + " !\n";
}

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
  return "";
}

}  // namespace quillet
