// Compressed and zipped tapes as every reader of tapes through libspectrum
// hands them to it. bzip2 data are checked first: libspectrum's own
// unpacking never ends on data cut short (it waits for more output room that
// no input will fill). And a packed tape is read as the format its name says,
// or as each tape format in turn, never by libspectrum's guess, which unpacks
// whatever it finds inside again, bzip2 data cut short included. The readers
// reach libspectrum and libbz2 by linking them or through the symbols of a
// library they load, so the checks take the calls they make.
#ifndef ZX_TAPE_PACKED_TAPES_H
#define ZX_TAPE_PACKED_TAPES_H

#include <bzlib.h>
#include <libspectrum.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tape/tape_reader.h"

namespace tape {

// The most bytes a compressed tape may unpack to: far more than any tape.
constexpr std::size_t kMostUnpacked = 64u << 20;

// Whether the bzip2 data unpack whole to at most kMostUnpacked bytes, through
// libbz2's BZ2_bzDecompressInit, BZ2_bzDecompress and BZ2_bzDecompressEnd.
template <typename Init, typename Decompress, typename End>
bool CompleteBzip2(Init init, Decompress decompress, End end, const uint8_t* bytes,
                   std::size_t length) {
  bz_stream stream;
  std::memset(&stream, 0, sizeof stream);
  if (init(&stream, 0, 0) != BZ_OK) return false;
  std::vector<char> room(65536);
  stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
  stream.avail_in = static_cast<unsigned>(length);
  std::size_t unpacked = 0;
  int result = BZ_OK;
  while (result == BZ_OK && unpacked <= kMostUnpacked) {
    stream.next_out = room.data();
    stream.avail_out = static_cast<unsigned>(room.size());
    const unsigned before = stream.avail_in;
    result = decompress(&stream);
    const std::size_t out = room.size() - stream.avail_out;
    unpacked += out;
    if (result == BZ_OK && out == 0 && stream.avail_in == before) break;  // cut short
  }
  end(&stream);
  return result == BZ_STREAM_END && unpacked <= kMostUnpacked;
}

// libspectrum's id of a tape format; a TAP for what is not a tape format.
inline libspectrum_id_t TapeId(Content content) {
  switch (content) {
    case Content::kTzx:
      return LIBSPECTRUM_ID_TAPE_TZX;
    case Content::kPzx:
      return LIBSPECTRUM_ID_TAPE_PZX;
    case Content::kCsw:
      return LIBSPECTRUM_ID_TAPE_CSW;
    default:
      break;
  }
  return LIBSPECTRUM_ID_TAPE_TAP;
}

// The tape formats to read a packed file as, in turn: the one its name tells
// after its compression extension ("game.tzx.gz"), or, where the name tells
// none (a zip archive does not pass on the name of the file it holds), each.
inline std::vector<libspectrum_id_t> PackedTapeTypes(const char* name) {
  Content content = Content::kTap;
  if (!NamedFormat(name, &content)) {
    return {LIBSPECTRUM_ID_TAPE_TZX, LIBSPECTRUM_ID_TAPE_PZX, LIBSPECTRUM_ID_TAPE_CSW,
            LIBSPECTRUM_ID_TAPE_TAP};
  }
  return {TapeId(content)};
}

}  // namespace tape

#endif
