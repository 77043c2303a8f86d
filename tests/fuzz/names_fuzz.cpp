// The names that the programs make from the paths they are given: built
// twice, under the Linux rules and (names_dos) the DOS rules, since only
// the directory separators differ. The input up to its first zero byte is
// the path; the byte after that, if any, picks the magic name's options.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/platform.h"
#include "fuzz_check.h"
#include "morvane/archive_plan.h"
#include "quillet/staging.h"
#include "quillet/tape_listing.h"
#include "quillet/tape_pairing.h"
#include "quillet/trd_image.h"
#include "scl/scl_archive.h"
#include "tessolk/sna.h"

namespace {

bool EndsWith(const std::string& text, const char* tail) {
  const std::size_t n = std::strlen(tail);
  return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

void CheckNameBlock(const scl::NameBlock& block, char type) {
  for (int i = 0; i < 8; ++i) FUZZ_CHECK(block.text[i] != '\0');
  FUZZ_CHECK(block.text[8] == type && block.text[9] == '\0');
  const int n = scl::QuotedNameLength(block.text);
  FUZZ_CHECK(n >= 0 && n <= 8);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::size_t length = strnlen(reinterpret_cast<const char*>(data), size);
  const std::string path(reinterpret_cast<const char*>(data), length);
  const uint8_t options = length + 1 < size ? data[length + 1] : 0;
  const char* p = path.c_str();

  // The base name is a tail of the path with no separator of the rules in it.
  const char* base = zx::BaseName(p);
  if (path.empty()) {
    FUZZ_CHECK(base == nullptr);
  } else {
    FUZZ_CHECK(base >= p && base <= p + length);
    const std::string tail = base;
    if (zx::kDosRules) {
      FUZZ_CHECK(tail.find('\\') == std::string::npos);
      if (path.find('\\') == std::string::npos) FUZZ_CHECK(tail.find(':') == std::string::npos);
    } else {
      FUZZ_CHECK(tail.find('/') == std::string::npos);
    }
  }

  // morvane: the input up to its last dot (unless it is the first
  // character), then ".scl", beside the input.
  std::vector<char> scl_path(morvane::OutputPathSize(p));
  morvane::MakeOutputPath(p, scl_path.data());
  const std::string scl_name = scl_path.data();
  FUZZ_CHECK(scl_name.size() + 1 == scl_path.size() && EndsWith(scl_name, ".scl"));
  FUZZ_CHECK(path.compare(0, scl_name.size() - 4, scl_name, 0, scl_name.size() - 4) == 0);

  // The magic set's names from the archive's base name.
  const char* scl_base = zx::BaseName(scl_path.data());
  const scl::Form form = (options & 1) != 0 ? scl::Form::k128 : scl::Form::k48;
  const bool im2 = (options & 2) != 0;
  const char suffix =
      static_cast<char>(options >> 2 & 0x0F ? '0' + (options >> 2 & 0x0F) - 1 : ' ');
  const scl::NameBlock magic = scl::MakeMagicName(scl_base, form, im2, suffix);
  CheckNameBlock(magic, scl::kCodeFileType);
  if (im2) FUZZ_CHECK(magic.text[0] == '$');
  if (suffix >= '0' && suffix <= '8') FUZZ_CHECK(std::strchr(magic.text, suffix) != nullptr);
  const scl::NameBlock loader = scl::MakeLoaderName(scl_base);
  CheckNameBlock(loader, scl::kBasicFileType);
  uint8_t sector[zx::kSectorSize];
  const int n = scl::BuildLoaderSector(magic.text, sector);
  FUZZ_CHECK(n == scl::QuotedNameLength(magic.text));
  FUZZ_CHECK(sector[2] == 17 + n && sector[18 + n] == 0x22 && sector[20 + n] == 0x0D);

  // tessolk: the base name, its extension replaced, in the current directory.
  char sna_out[tessolk::kOutputNameSize];
  if (tessolk::MakeOutputName(p, sna_out, sizeof sna_out)) {
    const std::string out = sna_out;
    FUZZ_CHECK(out.size() < sizeof sna_out && EndsWith(out, ".scl"));
    FUZZ_CHECK(out.size() <= std::strlen(base != nullptr ? base : "") + 4);
    if (zx::kDosRules) {
      FUZZ_CHECK(out.find('\\') == std::string::npos);
    } else {
      FUZZ_CHECK(out.find('/') == std::string::npos);
    }
  } else {
    FUZZ_CHECK(length >= sizeof sna_out - 5);
  }

  // quillet: the image name after the last backslash (or slash).
  const std::string trd = quillet::MakeTrdName(p);
  FUZZ_CHECK(EndsWith(trd, ".trd") && trd.find('\\') == std::string::npos);
  FUZZ_CHECK(trd.size() <= length + 4);
  const std::string staging = quillet::StagingName(options << 8 | (length & 0xFF));
  FUZZ_CHECK(staging.size() == 12 && staging.size() < quillet::kStagingNameSize);
  return 0;
}
