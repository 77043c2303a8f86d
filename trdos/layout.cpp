/*
 * Assigns files to consecutive sectors after track 0. Place keeps one rule: the linear first free
 * sector plus the free count equals the disk's total, as CheckCounts demands on reading.
 */
#include "trdos/layout.h"

namespace trdos {

uint32_t FileSectors(uint32_t length, bool trailer) {
  const uint32_t bytes = length + (trailer ? static_cast<uint32_t>(kTrailerSize) : 0u);
  // Rounds up: 256 bytes take one sector, but two with a trailer.
  return (bytes + kSectorSize - 1) / kSectorSize;
}

Layout EmptyLayout(const Geometry& geometry) {
  Layout layout;
  layout.geometry = geometry;
  layout.first_free = PositionOf(kSectorsPerTrack);
  layout.free_sectors = TotalSectors(geometry) - kSectorsPerTrack;
  return layout;
}

PlaceFault EntryFault(int entries, uint32_t sectors) {
  if (entries >= kMaxFiles) return PlaceFault::kCatalogueFull;
  if (sectors > kMaxFileSectors) return PlaceFault::kTooLong;
  return PlaceFault::kNone;
}

PlaceFault Place(Layout* layout, const Descriptor& file, uint32_t sectors) {
  const PlaceFault fault = EntryFault(static_cast<int>(layout->entries.size()), sectors);
  if (fault != PlaceFault::kNone) return fault;
  if (sectors > static_cast<uint32_t>(layout->free_sectors)) return PlaceFault::kNoRoom;
  CatalogueEntry entry;
  entry.file = file;
  // EntryFault has limited `sectors` to 255, so the cast loses nothing.
  entry.file.sectors = static_cast<uint8_t>(sectors);
  entry.first = layout->first_free;
  layout->entries.push_back(entry);
  // From track 1 sector 0, a 20-sector file moves this to 16 + 20 = 36, track 2 sector 4.
  layout->first_free = PositionOf(LinearSector(layout->first_free) + static_cast<int32_t>(sectors));
  layout->free_sectors -= static_cast<int32_t>(sectors);
  return PlaceFault::kNone;
}

}  // namespace trdos
