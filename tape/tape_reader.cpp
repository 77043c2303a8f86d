// The tape read through libspectrum, loaded at run time. Its functions are
// reached through pointers of the header's own types, so a change of a
// signature in the header breaks the build, not a run.
#include "tape/tape_reader.h"

#include <dlfcn.h>
#include <libspectrum.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tape/library_tape.h"
#include "tape/packed_tapes.h"

namespace tape {

namespace {

struct Library {
  bool loaded = false;
  std::string error;  // why it is not loaded
  LibraryCalls calls;
  decltype(&libspectrum_init) init = nullptr;
  decltype(&libspectrum_tape_alloc) tape_alloc = nullptr;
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
  ZX_RESOLVE(calls.error_function, libspectrum_error_function);
  ZX_RESOLVE(init, libspectrum_init);
  ZX_RESOLVE(calls.identify_file_raw, libspectrum_identify_file_raw);
  ZX_RESOLVE(calls.identify_class, libspectrum_identify_class);
  ZX_RESOLVE(tape_alloc, libspectrum_tape_alloc);
  ZX_RESOLVE(calls.tape_read, libspectrum_tape_read);
  ZX_RESOLVE(calls.tape_clear, libspectrum_tape_clear);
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
  // A program that also links libspectrum (tapedisk) holds its own copy of
  // the hook, which libspectrum's code then uses: the one that program
  // sees comes first.
  Resolve(RTLD_DEFAULT, "libspectrum_error_function", &l.calls.error_function);
  if (missing != nullptr) {
    library.error = std::string(ZX_LIBSPECTRUM_SONAME) + " has no " + missing;
    return library;
  }
  // Looked up in libspectrum and what it links against.
  if (!Resolve(handle, "BZ2_bzDecompressInit", &l.calls.bz_init) ||
      !Resolve(handle, "BZ2_bzDecompress", &l.calls.bz_decompress) ||
      !Resolve(handle, "BZ2_bzDecompressEnd", &l.calls.bz_end)) {
    l.calls.bz_init = nullptr;
  }
  library.loaded = true;
  return library;
}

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
  // libspectrum's errors are kept, not printed, while it reads the tape.
  LibraryErrors errors(l.calls);
  static bool initialised = false;
  if (!initialised) {
    const libspectrum_error error = l.init();
    if (error != LIBSPECTRUM_ERROR_NONE) {
      reading.status = Status::kNoLibrary;
      reading.reason = errors.Reason(error);
      return reading;
    }
    initialised = true;
  }
  Tape tape(l);
  if (!ReadLibraryTape(l.calls, bytes, length, file_name, tape.get(), &reading.reason)) {
    reading.status = Status::kDamaged;
    return reading;
  }

  libspectrum_tape_iterator it;
  std::size_t place = 0;
  for (libspectrum_tape_block* block = l.iterator_init(&it, tape.get()); block != nullptr;
       block = l.iterator_next(&it)) {
    ++place;
    const BlockClass c = ClassifyBlock(l.block_type(block));
    switch (c.kind) {
      case BlockKind::kRomData:
        KeepData(l, block, place, c.type, false, reading);
        break;
      case BlockKind::kOwnLoader:
        KeepData(l, block, place, c.type, true, reading);
        break;
      // libspectrum's conversion leaves PZX data out; a TAP block holds
      // its bytes as well as those of a TZX block.
      case BlockKind::kPzxData:
        KeepData(l, block, place, c.type, !StandardPzxData(l, block), reading);
        break;
      case BlockKind::kSound:
        reading.notes.push_back(Note{place, c.type, Fate::kSound, 0});
        break;
      case BlockKind::kArchiveInfo:
        if (reading.title.empty()) reading.title = Title(l, block);
        break;
      case BlockKind::kOther:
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
