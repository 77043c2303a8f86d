// Where the files of a disk go: one after the other from sector 0 of
// track 1, in catalogue order, and the free sectors after the last.
#ifndef ZX_TRDOS_LAYOUT_H
#define ZX_TRDOS_LAYOUT_H

#include <cstdint>
#include <vector>

#include "trdos/catalogue.h"

namespace trdos {

constexpr uint32_t kMaxFileSectors = 255;  // a descriptor counts no more

// Sectors taken by `length` bytes of data and, when `trailer`, the trailer
// after them. Counted in 32 bits, so that a file too long for a descriptor
// shows as more than kMaxFileSectors.
uint32_t FileSectors(uint32_t length, bool trailer);

// Why a file cannot be placed on the disk.
enum class PlaceFault {
  kNone,
  kCatalogueFull,  // 128 files stand in the catalogue already
  kTooLong,        // more than 255 sectors
  kNoRoom,         // more sectors than the disk has left
};

struct Layout {
  Geometry geometry;
  std::vector<CatalogueEntry> entries;  // in catalogue order
  Position first_free;                  // where the next file goes
  int32_t free_sectors = 0;             // from the first free sector to the disk's end
};

// A disk of `geometry` with no file on it.
Layout EmptyLayout(const Geometry& geometry);

// Whether a file of `sectors` sectors can take catalogue entry number
// `entries` (0 the first): the catalogue's limit is looked at before the
// file's own length. The room left is Place's to judge.
PlaceFault EntryFault(int entries, uint32_t sectors);

// Adds `file`, of `sectors` sectors, at the first free sector: EntryFault
// first, then kNoRoom. The entry's sector count is `sectors`. A file that
// is refused leaves the layout as it was.
PlaceFault Place(Layout* layout, const Descriptor& file, uint32_t sectors);

}  // namespace trdos

#endif
