#include "machine48/library.h"

#include <bzlib.h>
#include <libspectrum.h>

#include <cstdarg>

namespace machine48 {
namespace {

// libspectrum's reports are not the user's: what fails is said by its caller.
libspectrum_error Quiet(libspectrum_error error, const char*, va_list) { return error; }

}  // namespace

bool InitLibrary() {
  static const bool ready = [] {
    libspectrum_error_function = Quiet;
    return libspectrum_init() == LIBSPECTRUM_ERROR_NONE;
  }();
  return ready;
}

const tape::LibraryCalls& LinkedCalls() {
  static const tape::LibraryCalls calls = [] {
    tape::LibraryCalls c;
    c.error_function = &libspectrum_error_function;
    c.identify_file_raw = libspectrum_identify_file_raw;
    c.identify_class = libspectrum_identify_class;
    c.tape_read = libspectrum_tape_read;
    c.tape_clear = libspectrum_tape_clear;
    c.bz_init = BZ2_bzDecompressInit;
    c.bz_decompress = BZ2_bzDecompress;
    c.bz_end = BZ2_bzDecompressEnd;
    return c;
  }();
  return calls;
}

}  // namespace machine48
