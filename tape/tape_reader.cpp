// The tape read through libspectrum, loaded at run time. Its functions are
// reached through pointers of the header's own types, so a change of a
// signature in the header breaks the build, not a run.
#include "tape/tape_reader.h"

#include <dlfcn.h>
#include <libspectrum.h>
#include <strings.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tape/packed_tapes.h"

namespace tape {

namespace {

struct Library {
  bool loaded = false;
  std::string error;  // why it is not loaded
  libspectrum_error_function_t* error_function = nullptr;
  decltype(&libspectrum_init) init = nullptr;
  decltype(&libspectrum_identify_file) identify_file = nullptr;
  decltype(&libspectrum_identify_file_raw) identify_file_raw = nullptr;
  decltype(&libspectrum_identify_class) identify_class = nullptr;
  decltype(&libspectrum_tape_alloc) tape_alloc = nullptr;
  decltype(&libspectrum_tape_read) tape_read = nullptr;
  decltype(&libspectrum_tape_free) tape_free = nullptr;
  decltype(&libspectrum_tape_iterator_init) iterator_init = nullptr;
  decltype(&libspectrum_tape_iterator_next) iterator_next = nullptr;
  decltype(&libspectrum_tape_block_type) block_type = nullptr;
  decltype(&libspectrum_tape_block_data) block_data = nullptr;
  decltype(&libspectrum_tape_block_data_length) block_data_length = nullptr;
  decltype(&libspectrum_tape_block_count) block_count = nullptr;
  decltype(&libspectrum_tape_block_ids) block_ids = nullptr;
  decltype(&libspectrum_tape_block_texts) block_texts = nullptr;
  decltype(&libspectrum_tape_block_bit0_pulse_count) bit0_pulse_count = nullptr;
  decltype(&libspectrum_tape_block_bit1_pulse_count) bit1_pulse_count = nullptr;
  decltype(&libspectrum_tape_block_bit0_pulses) bit0_pulses = nullptr;
  decltype(&libspectrum_tape_block_bit1_pulses) bit1_pulses = nullptr;
  // libbz2, as libspectrum links it, for the check of bzip2 data; null
  // when libspectrum has no bzip2.
  decltype(&BZ2_bzDecompressInit) bz_init = nullptr;
  decltype(&BZ2_bzDecompress) bz_decompress = nullptr;
  decltype(&BZ2_bzDecompressEnd) bz_end = nullptr;
};

// Sets `to` to the symbol `name` of `handle`; false when it is missing.
template <typename Pointer>
bool Resolve(void* handle, const char* name, Pointer* to) {
  void* symbol = dlsym(handle, name);
  if (symbol == nullptr) return false;
  static_assert(sizeof symbol == sizeof *to, "a symbol fits its pointer");
  std::memcpy(to, &symbol, sizeof *to);
  return true;
}

// The library, loaded on the first call; once loaded, it stays.
const Library& Load() {
  static Library library;
  static bool tried = false;
  if (tried) return library;
  tried = true;
  void* handle = dlopen(ZX_LIBSPECTRUM_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    library.error = why != nullptr ? why : ZX_LIBSPECTRUM_SONAME;
    return library;
  }
  Library& l = library;
  const char* missing = nullptr;
#define ZX_RESOLVE(field, symbol) \
  if (missing == nullptr && !Resolve(handle, #symbol, &l.field)) missing = #symbol
  ZX_RESOLVE(error_function, libspectrum_error_function);
  ZX_RESOLVE(init, libspectrum_init);
  ZX_RESOLVE(identify_file, libspectrum_identify_file);
  ZX_RESOLVE(identify_file_raw, libspectrum_identify_file_raw);
  ZX_RESOLVE(identify_class, libspectrum_identify_class);
  ZX_RESOLVE(tape_alloc, libspectrum_tape_alloc);
  ZX_RESOLVE(tape_read, libspectrum_tape_read);
  ZX_RESOLVE(tape_free, libspectrum_tape_free);
  ZX_RESOLVE(iterator_init, libspectrum_tape_iterator_init);
  ZX_RESOLVE(iterator_next, libspectrum_tape_iterator_next);
  ZX_RESOLVE(block_type, libspectrum_tape_block_type);
  ZX_RESOLVE(block_data, libspectrum_tape_block_data);
  ZX_RESOLVE(block_data_length, libspectrum_tape_block_data_length);
  ZX_RESOLVE(block_count, libspectrum_tape_block_count);
  ZX_RESOLVE(block_ids, libspectrum_tape_block_ids);
  ZX_RESOLVE(block_texts, libspectrum_tape_block_texts);
  ZX_RESOLVE(bit0_pulse_count, libspectrum_tape_block_bit0_pulse_count);
  ZX_RESOLVE(bit1_pulse_count, libspectrum_tape_block_bit1_pulse_count);
  ZX_RESOLVE(bit0_pulses, libspectrum_tape_block_bit0_pulses);
  ZX_RESOLVE(bit1_pulses, libspectrum_tape_block_bit1_pulses);
#undef ZX_RESOLVE
  if (missing != nullptr) {
    library.error = std::string(ZX_LIBSPECTRUM_SONAME) + " has no " + missing;
    return library;
  }
  // Looked up in libspectrum and what it links against.
  if (!Resolve(handle, "BZ2_bzDecompressInit", &l.bz_init) ||
      !Resolve(handle, "BZ2_bzDecompress", &l.bz_decompress) ||
      !Resolve(handle, "BZ2_bzDecompressEnd", &l.bz_end)) {
    l.bz_init = nullptr;
  }
  library.loaded = true;
  return library;
}

// The first error libspectrum reports during a call of ours; its warnings
// (what it would print about a conversion of its own) are not ours to pass on.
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

// libspectrum's error function is ours while an object of this class lives.
class CapturedErrors {
 public:
  explicit CapturedErrors(const Library& library)
      : slot_(library.error_function), saved_(*library.error_function) {
    g_reason.clear();
    *slot_ = KeepFirstError;
  }
  ~CapturedErrors() { *slot_ = saved_; }
  CapturedErrors(const CapturedErrors&) = delete;
  CapturedErrors& operator=(const CapturedErrors&) = delete;

  // libspectrum's reason for `error`, or its number when it gave none.
  static std::string Reason(libspectrum_error error) {
    if (!g_reason.empty()) return g_reason;
    return "libspectrum error " + std::to_string(static_cast<int>(error));
  }

 private:
  libspectrum_error_function_t* slot_;
  libspectrum_error_function_t saved_;
};

// The tape, freed with the object.
class Tape {
 public:
  explicit Tape(const Library& library) : library_(library), tape_(library.tape_alloc()) {}
  ~Tape() {
    if (tape_ != nullptr) library_.tape_free(tape_);
  }
  Tape(const Tape&) = delete;
  Tape& operator=(const Tape&) = delete;
  libspectrum_tape* get() const { return tape_; }
  // An empty tape in place of this one, whatever a failed read left in it.
  void Renew() {
    if (tape_ != nullptr) library_.tape_free(tape_);
    tape_ = library_.tape_alloc();
  }

 private:
  const Library& library_;
  libspectrum_tape* tape_;
};

// The title on one line: control characters become spaces, trailing
// spaces go.
std::string OneLine(const char* text) {
  std::string line;
  for (const char* p = text; *p != '\0'; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    line += (c < 0x20 || c == 0x7F) ? ' ' : static_cast<char>(c);
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

constexpr int kArchiveTitle = 0x00;  // the text id of a title in an archive information block

// The title of an archive information block, "" when it has none.
std::string Title(const Library& l, libspectrum_tape_block* block) {
  const std::size_t count = l.block_count(block);
  for (std::size_t i = 0; i < count; ++i) {
    if (l.block_ids(block, i) != kArchiveTitle) continue;
    const char* text = l.block_texts(block, i);
    if (text != nullptr) return OneLine(text);
  }
  return "";
}

// A PZX data block of the ROM's timings: two pulses of 855 T-states for a
// 0 bit and two of 1710 for a 1, and whole bytes.
bool StandardPzxData(const Library& l, libspectrum_tape_block* block) {
  constexpr libspectrum_word kZero = 855, kOne = 1710;
  if (l.bit0_pulse_count(block) != 2 || l.bit1_pulse_count(block) != 2) return false;
  for (std::size_t i = 0; i < 2; ++i) {
    if (l.bit0_pulses(block, i) != kZero || l.bit1_pulses(block, i) != kOne) return false;
  }
  return l.block_count(block) == 8 * l.block_data_length(block);
}

// Keeps the data block at `place`, or notes why it is left out.
void KeepData(const Library& l, libspectrum_tape_block* block, std::size_t place, int type,
              bool own_loader, Reading& reading) {
  const std::size_t length = l.block_data_length(block);
  const libspectrum_byte* data = l.block_data(block);
  Note note{place, type, Fate::kOwnLoader, length};
  if (length == 0 || data == nullptr) {
    note.fate = Fate::kEmpty;
  } else if (length > kMaxTapBlock) {
    note.fate = Fate::kTooLong;
  } else {
    reading.blocks.emplace_back(data, data + length);
    if (!own_loader) return;
  }
  reading.notes.push_back(note);
}

}  // namespace

Reading ReadTape(const uint8_t* bytes, std::size_t length, const char* file_name) {
  Reading reading;
  const Library& l = Load();
  if (!l.loaded) {
    reading.status = Status::kNoLibrary;
    reading.reason = l.error;
    return reading;
  }
  static bool initialised = false;
  CapturedErrors errors(l);
  if (!initialised) {
    const libspectrum_error error = l.init();
    if (error != LIBSPECTRUM_ERROR_NONE) {
      reading.status = Status::kNoLibrary;
      reading.reason = CapturedErrors::Reason(error);
      return reading;
    }
    initialised = true;
  }
  // libspectrum is never handed a null buffer or name.
  static const libspectrum_byte kNothing[1] = {0};
  const libspectrum_byte* buffer = (bytes != nullptr && length > 0) ? bytes : kNothing;
  if (buffer == kNothing) length = 0;
  const char* name = file_name != nullptr ? file_name : "";

  Tape tape(l);
  if (tape.get() == nullptr) {
    reading.status = Status::kDamaged;
    reading.reason = CapturedErrors::Reason(LIBSPECTRUM_ERROR_MEMORY);
    return reading;
  }
  libspectrum_id_t raw = LIBSPECTRUM_ID_UNKNOWN;
  libspectrum_class_t kind = LIBSPECTRUM_CLASS_UNKNOWN;
  libspectrum_error error = l.identify_file_raw(&raw, name, buffer, length);
  if (error == LIBSPECTRUM_ERROR_NONE) error = l.identify_class(&kind, raw);
  if (error == LIBSPECTRUM_ERROR_NONE && kind != LIBSPECTRUM_CLASS_COMPRESSED) {
    libspectrum_id_t type = LIBSPECTRUM_ID_UNKNOWN;
    error = l.identify_file(&type, name, buffer, length);
    if (error == LIBSPECTRUM_ERROR_NONE)
      error = l.tape_read(tape.get(), buffer, length, type, name);
  } else if (error == LIBSPECTRUM_ERROR_NONE) {
    // A packed tape is unpacked once, by libspectrum_tape_read, as
    // tape/packed_tapes.h says. Where libspectrum has no bzip2 (no libbz2
    // symbols), it says so itself.
    if (raw == LIBSPECTRUM_ID_COMPRESSED_BZ2 && l.bz_init != nullptr &&
        !CompleteBzip2(l.bz_init, l.bz_decompress, l.bz_end, buffer, length)) {
      reading.status = Status::kDamaged;
      reading.reason = "bzip2 data cut short, damaged or of more than 64 MB";
      return reading;
    }
    const std::vector<libspectrum_id_t> types = PackedTapeTypes(name);
    std::string first_reason;
    for (libspectrum_id_t type : types) {
      g_reason.clear();
      if (type != types.front()) tape.Renew();
      if (tape.get() == nullptr) break;
      error = l.tape_read(tape.get(), buffer, length, type, name);
      if (error == LIBSPECTRUM_ERROR_NONE) break;
      if (first_reason.empty()) first_reason = CapturedErrors::Reason(error);
    }
    if (error != LIBSPECTRUM_ERROR_NONE) g_reason = first_reason;
  }
  if (error != LIBSPECTRUM_ERROR_NONE) {
    reading.status = Status::kDamaged;
    reading.reason = CapturedErrors::Reason(error);
    return reading;
  }

  libspectrum_tape_iterator it;
  std::size_t place = 0;
  for (libspectrum_tape_block* block = l.iterator_init(&it, tape.get()); block != nullptr;
       block = l.iterator_next(&it)) {
    ++place;
    const int kind = static_cast<int>(l.block_type(block));
    switch (kind) {
      case LIBSPECTRUM_TAPE_BLOCK_ROM:
        KeepData(l, block, place, kind, false, reading);
        break;
      case LIBSPECTRUM_TAPE_BLOCK_TURBO:
      case LIBSPECTRUM_TAPE_BLOCK_PURE_DATA:
        KeepData(l, block, place, kind, true, reading);
        break;
      // libspectrum's conversion leaves PZX data out; a TAP block holds
      // its bytes as well as those of a TZX block.
      case LIBSPECTRUM_TAPE_BLOCK_DATA_BLOCK:
        KeepData(l, block, place, kPzxData, !StandardPzxData(l, block), reading);
        break;
      case LIBSPECTRUM_TAPE_BLOCK_RAW_DATA:
      case LIBSPECTRUM_TAPE_BLOCK_GENERALISED_DATA:
        reading.notes.push_back(Note{place, kind, Fate::kSound, 0});
        break;
      // libspectrum holds a CSW recording as pulses of its own type.
      case LIBSPECTRUM_TAPE_BLOCK_RLE_PULSE:
        reading.notes.push_back(Note{place, kCswRecording, Fate::kSound, 0});
        break;
      case LIBSPECTRUM_TAPE_BLOCK_ARCHIVE_INFO:
        if (reading.title.empty()) reading.title = Title(l, block);
        break;
      default:
        break;
    }
  }
  // A tape of gzip or zip data unpacks to whatever size it says: its data
  // blocks are bounded as bzip2 data are.
  std::size_t kept = 0;
  for (const std::vector<uint8_t>& b : reading.blocks) kept += b.size();
  if (kept > kMostUnpacked) {
    reading = Reading();
    reading.status = Status::kDamaged;
    reading.reason = "more than 64 MB of data";
  }
  return reading;
}

}  // namespace tape
