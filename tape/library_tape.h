// A tape read by libspectrum, as every program here reads one: as what its
// bytes hold (IdentifyTape), unless libspectrum takes it, by its bytes or its
// name, for a packed file, which it unpacks whatever it is told: that is read
// as the formats its name tells, its bzip2 data checked first
// (tape/packed_tapes.h). libspectrum's
// first error, without the name of its function, as the reason it cannot
// be read. quillet reaches libspectrum through a library it loads, tapesnap
// links it: each hands in the calls it makes.
#ifndef ZX_TAPE_LIBRARY_TAPE_H
#define ZX_TAPE_LIBRARY_TAPE_H

#include <bzlib.h>
#include <libspectrum.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace tape {

// libspectrum's calls a read makes, of the header's own types.
struct LibraryCalls {
  libspectrum_error_function_t* error_function = nullptr;  // its error hook
  decltype(&libspectrum_identify_file_raw) identify_file_raw = nullptr;
  decltype(&libspectrum_identify_class) identify_class = nullptr;
  decltype(&libspectrum_tape_read) tape_read = nullptr;
  decltype(&libspectrum_tape_clear) tape_clear = nullptr;
  // libbz2, as libspectrum links it; null when libspectrum has no bzip2,
  // which it then says itself.
  decltype(&BZ2_bzDecompressInit) bz_init = nullptr;
  decltype(&BZ2_bzDecompress) bz_decompress = nullptr;
  decltype(&BZ2_bzDecompressEnd) bz_end = nullptr;
};

// Reads the tape in `bytes` into `tape`, which is empty; `name` (the file's)
// tells the format inside a packed tape. False with the reason in `reason`.
bool ReadLibraryTape(const LibraryCalls& calls, const uint8_t* bytes, std::size_t length,
                     const char* name, libspectrum_tape* tape, std::string* reason);

// While one lives, libspectrum's first error is kept (its warnings go
// unsaid), not printed.
class LibraryErrors {
 public:
  explicit LibraryErrors(const LibraryCalls& calls);
  ~LibraryErrors();
  LibraryErrors(const LibraryErrors&) = delete;
  LibraryErrors& operator=(const LibraryErrors&) = delete;

  // Forgets the error kept so far.
  void Clear();
  // The error kept, or libspectrum's number for `error` when it gave none.
  std::string Reason(libspectrum_error error) const;

 private:
  libspectrum_error_function_t* slot_;
  libspectrum_error_function_t saved_;
};

// What a block of libspectrum's is to a reader of its data.
enum class BlockKind {
  kOther,        // no data and no sound: a pause, a text, a loop
  kRomData,      // standard-speed data
  kOwnLoader,    // turbo-speed or pure data: the tape's own loader reads it
  kPzxData,      // a PZX data block, of the ROM's timings or others
  kSound,        // direct recording, CSW, generalised data: pulses no decoder reads back
  kArchiveInfo,  // the tape's title and credits
};

struct BlockClass {
  BlockKind kind = BlockKind::kOther;
  int type = 0;  // the block's type as warnings name it (tape/tape_reader.h: kStandardSpeedData...)
};

BlockClass ClassifyBlock(libspectrum_tape_type type);

// Whether the block plays data: bytes or pulses a loader listens to.
inline bool HoldsData(BlockKind kind) {
  return kind != BlockKind::kOther && kind != BlockKind::kArchiveInfo;
}

}  // namespace tape

#endif
