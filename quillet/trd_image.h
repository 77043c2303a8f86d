// What quillet puts on its 80-track double-sided TR-DOS disk: a tape
// file's descriptor, sector count and trailer, the plan of where each tape
// file goes, the image's track 0 and its name. Pure functions over byte
// buffers and records; the image is written by the TR-DOS image writer.
#ifndef ZX_QUILLET_TRD_IMAGE_H
#define ZX_QUILLET_TRD_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "quillet/records.h"
#include "trdos/catalogue.h"
#include "trdos/image_writer.h"
#include "trdos/layout.h"

namespace quillet {

// quillet writes the largest disk: 80 tracks on two sides.
constexpr std::size_t kImageSize = trdos::kLargestImageSize;
constexpr char kDiskLabel[] = "QUILLET ";

// The disk quillet writes: 80 cylinders, two sides.
trdos::Geometry DiskGeometry();

// Sectors a tape file takes: programs and arrays with the 4-byte trailer,
// code its data alone. Counted in 32 bits, so that a file too long for a
// catalogue entry shows as more than trdos::kMaxFileSectors.
uint32_t SectorCount(const StagingRecord& record);

// Why a complete tape file stays off the disk.
using LeftOff = trdos::PlaceFault;

// Whether a tape file can take catalogue entry number `entries` (0 the
// first): the catalogue's limit is looked at before the file's own length.
// A file of more than 255 sectors has no correct catalogue entry, so it is
// refused alike on both builds. The room left is the plan's to judge.
LeftOff EntryRefusal(int entries, const StagingRecord& record);

// The descriptor of a tape file's catalogue entry, of `count` sectors (at
// most 255): a program as 'B' with its lengths, an array as 'D', anything
// else as code 'C' with its load address.
trdos::Descriptor TrdDescriptor(const StagingRecord& record, uint32_t count);

// What follows a tape file's data in its last sector: a program's
// autostart line, an array's name byte, nothing after code.
trdos::Trailer TrdTrailer(const StagingRecord& record);

// A tape file on the disk: its index among the records planned and its
// record; its place is the layout's entry of the same index.
struct PlannedFile {
  int staged = 0;
  StagingRecord record;
};

// The disk for the records in staging order, up to the first file that
// cannot go on it.
struct DiskPlan {
  trdos::Layout layout = trdos::EmptyLayout(DiskGeometry());
  std::vector<PlannedFile> files;  // the catalogue, in order
  int left_off = -1;               // the index of the first record left off; -1 for none
  LeftOff reason = LeftOff::kNone;
};

// Plans the disk. A record found invalid takes no entry and no sector; the
// plan stops at the first file left off, which takes nothing either.
DiskPlan PlanDisk(const std::vector<StagingRecord>& records);

// Writes track 0 of the plan's image: the catalogue, and the disk
// information sector with quillet's label.
void WriteSystemTrack(trdos::ImageWriter& writer);

// The image name for a TAP name: its base name by zx::BaseNameEitherSlash,
// ".tap" of any case replaced by ".trd" when the base name has at least 5
// characters, else ".trd" added.
std::string MakeTrdName(const char* tap_name);

// The image name of a tape file: MakeTapeImageName for a name of
// libspectrum's formats (tape::ReadsThroughLibrary) on the Linux build,
// MakeTrdName for any other. The name alone decides, whatever the file holds.
std::string MakeImageName(const char* tape_name);

#if ZX_QUILLET_TAPES
// The image name for a tape read through libspectrum: its base name by
// zx::BaseNameEitherSlash without its compression and tape extensions
// (tape::TapeStem), then ".trd": "game.tzx.gz" and "game.zip" give "game.trd".
std::string MakeTapeImageName(const char* tape_name);
#endif

}  // namespace quillet

#endif
