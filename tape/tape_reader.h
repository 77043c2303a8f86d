// Tapes in the formats that the field's library, libspectrum, reads (TZX and
// PZX, and any tape compressed with gzip or bzip2 or held in a zip archive),
// turned into the blocks a TAP file of the same tape holds, as libspectrum's
// own conversion to TAP keeps them: standard-speed data as it is, turbo-speed
// and pure data as data too, everything else left out.
//
// libspectrum is loaded when the first tape is read, not when the program
// starts: with all it pulls in, loading it costs more than a whole conversion
// of a TAP file, which never needs it.
#ifndef ZX_TAPE_TAPE_READER_H
#define ZX_TAPE_TAPE_READER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tape {

// libspectrum's block types that the mapping names (the TZX block ids; PZX
// data blocks have a type of libspectrum's own).
constexpr int kStandardSpeedData = 0x10;
constexpr int kTurboSpeedData = 0x11;
constexpr int kPureData = 0x14;
constexpr int kDirectRecording = 0x15;
constexpr int kCswRecording = 0x18;
constexpr int kGeneralisedData = 0x19;
constexpr int kArchiveInfo = 0x32;
constexpr int kPzxData = 0x102;

// The most bytes of a tape file any program here reads: far more than any
// tape holds, and little enough to read whole.
constexpr std::size_t kMostTapeBytes = std::size_t{64} << 20;

// The most bytes a TAP block holds: its length word counts them.
constexpr std::size_t kMaxTapBlock = 65535;

// What became of a block that is worth a word.
enum class Fate {
  kOwnLoader,  // turbo-speed, pure or PZX data of other timings: kept, the tape's own loader loads
               // it
  kSound,      // direct recording, CSW, generalised data: left out, sound no decoder reads back
  kEmpty,      // a data block without a byte: left out
  kTooLong,    // more bytes than a TAP block counts: left out
};

struct Note {
  std::size_t block = 0;  // its place on the tape, from 1
  int type = 0;           // libspectrum's block type
  Fate fate = Fate::kOwnLoader;
  std::size_t length = 0;  // its data bytes
};

enum class Status {
  kRead,
  kDamaged,    // libspectrum refused the tape: `reason` says why
  kNoLibrary,  // libspectrum could not be loaded: `reason` says why
};

struct Reading {
  Status status = Status::kRead;
  std::string reason;
  // The kept blocks in tape order, each as a TAP block holds it (flag,
  // data, checksum), without the length word.
  std::vector<std::vector<uint8_t>> blocks;
  std::vector<Note> notes;  // in tape order
  // The title of the first archive information block that has one, on one
  // line (control characters become spaces, trailing spaces go); "" for none.
  std::string title;
};

// Reads the tape in `bytes`; `file_name` (its extension) helps libspectrum
// tell the format, as it does for libspectrum's own programs.
Reading ReadTape(const uint8_t* bytes, std::size_t length, const char* file_name);

// A tape's title as a list of tapes shows it: the title of its archive
// information, else the name of its first program (a header of type 0),
// blanks at the end left out and control bytes made blanks; "" for neither.
// A TAP file is read here, any other through ReadTape.
std::string TapeTitle(const uint8_t* bytes, std::size_t length, const char* file_name);

// The kept blocks as a TAP file: each block after its length word.
std::vector<uint8_t> TapFile(const Reading& reading);

// A short name of libspectrum's block type, for warnings.
const char* TypeName(int type);

// Whether a file of this name is read through libspectrum: its name ends
// in .tzx, .pzx, .csw, .gz, .bz2 or .zip, in any case. It names the output; what
// the file holds decides how it is read (IdentifyTape).
bool ReadsThroughLibrary(const char* name);

// What a tape file holds, told by its first bytes alone: the signature of
// a TZX ("ZXTape!" 0x1A), PZX ("PZXT"), CSW ("Compressed Square Wave" 0x1A),
// gzip (1F 8B), bzip2 ("BZh") or zip ("PK" 03 04) file; anything else is a
// TAP, which has no signature, whatever the file is called.
enum class Content { kTap, kTzx, kPzx, kCsw, kGzip, kBzip2, kZip };
Content IdentifyTape(const uint8_t* bytes, std::size_t length);

// The format the name tells: its tape extension (.tzx, .pzx, .csw, .tap, in
// any case) after any compression extension is cut; false for none.
bool NamedFormat(const std::string& name, Content* content);

// The name without its compression extension (.gz, .bz2, .zip), then
// without its tape extension (.tzx, .pzx, .csw, .tap), in any case: "game.tzx.gz"
// and "game.zip" give "game". A name that is nothing but an extension keeps it.
std::string TapeStem(const std::string& name);

}  // namespace tape

#endif
