// The one read of a tape through libspectrum. It makes no call of
// libspectrum's but through the calls it is handed, so that quillet, which
// loads the library, can build it without linking it.
#include "tape/library_tape.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "tape/packed_tapes.h"
#include "tape/tape_reader.h"

namespace tape {

namespace {

// The first error libspectrum reports while a LibraryErrors lives.
std::string g_reason;

libspectrum_error KeepFirstError(libspectrum_error error, const char* format, va_list ap) {
  if (error == LIBSPECTRUM_ERROR_WARNING || !g_reason.empty()) return LIBSPECTRUM_ERROR_NONE;
  char text[256];
  std::vsnprintf(text, sizeof text, format, ap);
  // The name of the function that found the fault is libspectrum's, not the user's.
  const char* reason = text;
  const char* p = text;
  while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_') ++p;
  if (p != text && p[0] == ':' && p[1] == ' ') reason = p + 2;
  g_reason = reason;
  if (g_reason.empty()) g_reason = text;
  return LIBSPECTRUM_ERROR_NONE;
}

}  // namespace

LibraryErrors::LibraryErrors(const LibraryCalls& calls)
    : slot_(calls.error_function), saved_(*calls.error_function) {
  g_reason.clear();
  *slot_ = KeepFirstError;
}

LibraryErrors::~LibraryErrors() { *slot_ = saved_; }

void LibraryErrors::Clear() { g_reason.clear(); }

std::string LibraryErrors::Reason(libspectrum_error error) const {
  if (!g_reason.empty()) return g_reason;
  return "libspectrum error " + std::to_string(static_cast<int>(error));
}

namespace {

// A CSW file of version 2 as libspectrum 1.5 reads it right: that version
// takes its header extension's length off the data's once where it should
// add it, and so copies twice that many bytes from beyond the file's end.
// The same file without the extension reads alike with any version. False
// for a header cut short (`out` left empty for a file that needs no copy).
constexpr std::size_t kCswSignature = 23;
constexpr std::size_t kCswHeader2 = 29;  // version 2's header after the signature
bool CswWithoutExtension(const uint8_t* bytes, std::size_t length, std::vector<uint8_t>* out) {
  out->clear();
  if (length < kCswSignature + 1 || bytes[kCswSignature] != 2) return true;
  if (length < kCswSignature + kCswHeader2) return false;
  const std::size_t extension = bytes[kCswSignature + 12];
  if (extension == 0) return true;
  const std::size_t data = kCswSignature + kCswHeader2 + extension;
  if (length < data) return false;
  out->assign(bytes, bytes + kCswSignature + kCswHeader2);
  (*out)[kCswSignature + 12] = 0;
  out->insert(out->end(), bytes + data, bytes + length);
  return true;
}

}  // namespace

bool ReadLibraryTape(const LibraryCalls& calls, const uint8_t* bytes, std::size_t length,
                     const char* name, libspectrum_tape* tape, std::string* reason) {
  reason->clear();
  // libspectrum is never handed a null buffer or name.
  static const libspectrum_byte kNothing[1] = {0};
  const libspectrum_byte* buffer = (bytes != nullptr && length > 0) ? bytes : kNothing;
  if (buffer == kNothing) length = 0;
  if (name == nullptr) name = "";

  LibraryErrors errors(calls);
  if (tape == nullptr) {
    *reason = errors.Reason(LIBSPECTRUM_ERROR_MEMORY);
    return false;
  }
  // libspectrum_tape_read unpacks what libspectrum takes for a packed file,
  // told by its name as well as its bytes ("game.tzx.bz2" with no byte).
  libspectrum_id_t raw = LIBSPECTRUM_ID_UNKNOWN;
  libspectrum_class_t kind = LIBSPECTRUM_CLASS_UNKNOWN;
  libspectrum_error error = calls.identify_file_raw(&raw, name, buffer, length);
  if (error == LIBSPECTRUM_ERROR_NONE) error = calls.identify_class(&kind, raw);
  if (error != LIBSPECTRUM_ERROR_NONE) {
    *reason = errors.Reason(error);
    return false;
  }
  std::vector<libspectrum_id_t> types;
  std::vector<uint8_t> csw;  // a CSW file as libspectrum reads it right
  if (kind != LIBSPECTRUM_CLASS_COMPRESSED) {
    const Content content = IdentifyTape(buffer, length);
    if (content == Content::kCsw) {
      if (!CswWithoutExtension(buffer, length, &csw)) {
        *reason = "not enough data in buffer";
        return false;
      }
      if (!csw.empty()) {
        buffer = csw.data();
        length = csw.size();
      }
    }
    types = {TapeId(content)};
  } else {
    // Where libspectrum has no bzip2 (no libbz2 calls), it says so itself.
    if (raw == LIBSPECTRUM_ID_COMPRESSED_BZ2 && calls.bz_init != nullptr &&
        !CompleteBzip2(calls.bz_init, calls.bz_decompress, calls.bz_end, buffer, length)) {
      *reason = "bzip2 data cut short, damaged or of more than 64 MB";
      return false;
    }
    types = PackedTapeTypes(name);
  }
  // A packed tape is unpacked once for each format it is tried as; the
  // reason given is the first format's.
  for (libspectrum_id_t type : types) {
    errors.Clear();
    if (type != types.front()) calls.tape_clear(tape);
    error = calls.tape_read(tape, buffer, length, type, name);
    if (error == LIBSPECTRUM_ERROR_NONE) return true;
    if (reason->empty()) *reason = errors.Reason(error);
  }
  return false;
}

BlockClass ClassifyBlock(libspectrum_tape_type type) {
  static const struct {
    libspectrum_tape_type type;
    BlockClass block;
  } kClasses[] = {
      {LIBSPECTRUM_TAPE_BLOCK_ROM, {BlockKind::kRomData, kStandardSpeedData}},
      {LIBSPECTRUM_TAPE_BLOCK_TURBO, {BlockKind::kOwnLoader, kTurboSpeedData}},
      {LIBSPECTRUM_TAPE_BLOCK_PURE_DATA, {BlockKind::kOwnLoader, kPureData}},
      {LIBSPECTRUM_TAPE_BLOCK_DATA_BLOCK, {BlockKind::kPzxData, kPzxData}},
      {LIBSPECTRUM_TAPE_BLOCK_RAW_DATA, {BlockKind::kSound, kDirectRecording}},
      {LIBSPECTRUM_TAPE_BLOCK_GENERALISED_DATA, {BlockKind::kSound, kGeneralisedData}},
      // libspectrum holds a CSW recording as pulses of its own type.
      {LIBSPECTRUM_TAPE_BLOCK_RLE_PULSE, {BlockKind::kSound, kCswRecording}},
      {LIBSPECTRUM_TAPE_BLOCK_ARCHIVE_INFO, {BlockKind::kArchiveInfo, kArchiveInfo}},
  };
  for (const auto& c : kClasses) {
    if (c.type == type) return c.block;
  }
  return {BlockKind::kOther, static_cast<int>(type)};
}

}  // namespace tape
