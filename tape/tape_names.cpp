// What needs no library: names of files and of block types, and the TAP
// file of the kept blocks.
#include <cctype>
#include <cstring>

#include "tape/tape_reader.h"

namespace tape {

namespace {

// Whether `name` ends in `extension` (".tzx"), in any case, after at least
// one character of its own.
bool EndsIn(const std::string& name, const char* extension) {
  const std::size_t length = std::strlen(extension);
  if (name.size() <= length) return false;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = name[name.size() - length + i];
    if (std::tolower(static_cast<unsigned char>(c)) != extension[i]) return false;
  }
  return true;
}

// Cuts the first of `extensions` that `name` ends in; true when one was cut.
bool CutOne(std::string& name, std::initializer_list<const char*> extensions) {
  for (const char* extension : extensions) {
    if (EndsIn(name, extension)) {
      name.resize(name.size() - std::strlen(extension));
      return true;
    }
  }
  return false;
}

// The extensions of every tape file's name: its compression, then its format.
const std::initializer_list<const char*> kCompressed = {".gz", ".bz2", ".zip"};
const struct {
  const char* extension;
  Content content;
  bool library;  // libspectrum's format, which quillet's own TAP reader does not read
} kFormats[] = {
    {".tzx", Content::kTzx, true},
    {".pzx", Content::kPzx, true},
    {".csw", Content::kCsw, true},
    {".tap", Content::kTap, false},
};

}  // namespace

std::vector<uint8_t> TapFile(const Reading& reading) {
  std::size_t size = 0;
  for (const std::vector<uint8_t>& block : reading.blocks) size += 2 + block.size();
  std::vector<uint8_t> tap;
  tap.reserve(size);
  for (const std::vector<uint8_t>& block : reading.blocks) {
    tap.push_back(static_cast<uint8_t>(block.size() & 0xFF));
    tap.push_back(static_cast<uint8_t>((block.size() >> 8) & 0xFF));
    tap.insert(tap.end(), block.begin(), block.end());
  }
  return tap;
}

const char* TypeName(int type) {
  switch (type) {
    case kStandardSpeedData:
      return "standard speed data";
    case kTurboSpeedData:
      return "turbo speed data";
    case kPureData:
      return "pure data";
    case kDirectRecording:
      return "direct recording";
    case kCswRecording:
      return "CSW recording";
    case kGeneralisedData:
      return "generalised data";
    case kPzxData:
      return "PZX data";
    default:
      break;
  }
  return "block";
}

bool ReadsThroughLibrary(const char* name) {
  if (name == nullptr) return false;
  const std::string text(name);
  for (const char* extension : kCompressed) {
    if (EndsIn(text, extension)) return true;
  }
  for (const auto& format : kFormats) {
    if (format.library && EndsIn(text, format.extension)) return true;
  }
  return false;
}

bool NamedFormat(const std::string& name, Content* content) {
  std::string inner = name;
  CutOne(inner, kCompressed);
  for (const auto& format : kFormats) {
    if (EndsIn(inner, format.extension)) {
      *content = format.content;
      return true;
    }
  }
  return false;
}

Content IdentifyTape(const uint8_t* bytes, std::size_t length) {
  static const struct {
    const char* signature;
    std::size_t length;
    Content content;
  } kSignatures[] = {
      {"ZXTape!\x1A", 8, Content::kTzx},
      {"PZXT", 4, Content::kPzx},
      {"Compressed Square Wave\x1A", 23, Content::kCsw},
      {"\x1F\x8B", 2, Content::kGzip},
      {"BZh", 3, Content::kBzip2},
      {"PK\x03\x04", 4, Content::kZip},
  };
  if (bytes == nullptr) return Content::kTap;
  for (const auto& s : kSignatures) {
    if (length >= s.length && std::memcmp(bytes, s.signature, s.length) == 0) return s.content;
  }
  return Content::kTap;
}

std::string TapeStem(const std::string& name) {
  std::string stem = name;
  CutOne(stem, kCompressed);
  for (const auto& format : kFormats) {
    if (EndsIn(stem, format.extension)) {
      stem.resize(stem.size() - std::strlen(format.extension));
      break;
    }
  }
  return stem;
}

}  // namespace tape
