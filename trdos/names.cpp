#include "trdos/names.h"

#include <cstring>

namespace trdos {

namespace {

constexpr uint8_t kQuote = '"';
// TR-DOS reads a command's name whose second character is ':' as a drive
// letter and a name ("D:\Users" is file "\Users" on drive D).
constexpr uint8_t kDriveMark = ':';
constexpr std::size_t kDriveMarkAt = 1;

// Whether byte `at` of a name may stand there for `use`.
bool ByteFits(const uint8_t* name, std::size_t at, NameUse use) {
  const uint8_t byte = name[at];
  if (at == 0 && (byte == kEndMark || byte == kDeletedMark)) return false;
  if (use == NameUse::kCatalogue) return true;
  if (at == kDriveMarkAt && byte == kDriveMark) return false;
  return byte >= ' ' && byte != kQuote;
}

bool IsBlank(const uint8_t* name) {
  for (std::size_t c = 0; c < kNameSize; ++c) {
    if (name[c] != ' ') return false;
  }
  return true;
}

}  // namespace

bool NameFits(const uint8_t* name, NameUse use) {
  for (std::size_t c = 0; c < kNameSize; ++c) {
    if (!ByteFits(name, c, use)) return false;
  }
  return use == NameUse::kCatalogue || !IsBlank(name);
}

void FitName(uint8_t* name, NameUse use) {
  for (std::size_t c = 0; c < kNameSize; ++c) {
    if (!ByteFits(name, c, use)) name[c] = kNameStandIn;
  }
  if (use == NameUse::kCommand && IsBlank(name)) std::memcpy(name, kBlankNameStandIn, kNameSize);
}

std::vector<uint8_t> QuotedName(const uint8_t* name) {
  if (!NameFits(name, NameUse::kCommand)) return {};
  std::size_t n = kNameSize;
  while (n > 0 && name[n - 1] == ' ') --n;
  return std::vector<uint8_t>(name, name + n);
}

}  // namespace trdos
