#include "quillet/messages.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace quillet {

namespace {

// printf into a string of whatever length the arguments need.
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (size > 0) {
    std::vector<char> buffer(static_cast<std::size_t>(size) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, again);
    text.assign(buffer.data(), static_cast<std::size_t>(size));
  }
  va_end(again);
  return text;
}

}  // namespace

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
