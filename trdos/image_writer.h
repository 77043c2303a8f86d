// Writing a disk image to a sink, in the image's own order: track 0 with
// the catalogue and the disk information sector, each file's sectors as
// the layout places them, then the free sectors.
#ifndef ZX_TRDOS_IMAGE_WRITER_H
#define ZX_TRDOS_IMAGE_WRITER_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "trdos/catalogue.h"
#include "trdos/layout.h"

namespace trdos {

// Where the image's bytes go, in order.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void Write(const uint8_t* bytes, std::size_t count) = 0;
};

// The image kept in memory.
class MemorySink final : public Sink {
 public:
  void Write(const uint8_t* bytes, std::size_t count) override {
    bytes_.insert(bytes_.end(), bytes, bytes + count);
  }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// The bytes after a file's data in its last sector: for a program or an
// array the trailer, for code none.
struct Trailer {
  bool present = false;
  uint8_t bytes[kTrailerSize] = {};
};
Trailer BasicTrailer(uint16_t autostart);
Trailer ArrayTrailer(uint8_t name_byte);

// The blank area of a newly formatted disk's information sector.
constexpr std::size_t kInfoBlanks = 0xEB;
constexpr std::size_t kInfoBlanksSize = 9;

// Fills the kSystemTrackSize bytes of track 0 as a newly formatted disk
// has them before any file: zeros, and the information sector's blank area.
void FormatSystemTrack(uint8_t* track);

// Writes the image of `layout`, one step after the other in the image's
// order: WriteSystemTrack, WriteFile for each entry of the layout, then
// WriteFreeSectors.
class ImageWriter {
 public:
  ImageWriter(const Layout& layout, Sink& sink) : layout_(layout), sink_(sink) {}

  // Track 0: `base` (kSystemTrackSize bytes) with the layout's entries in
  // its first eight sectors and zeros after the last one, and its
  // information sector's fields those of `info`, but for the disk type,
  // first free sector, file count and free sectors, which are the layout's.
  void WriteSystemTrack(const uint8_t* base, DiskInfo info);

  // The sectors of the layout's next entry: `length` bytes of `data`, the
  // trailer when it fits after them, zeros to the end of the entry's last
  // sector. `length` is at most the bytes of the entry's sectors.
  void WriteFile(const uint8_t* data, std::size_t length, const Trailer& trailer);

  // Zeros from the first free sector to the start of sector `end` (counted
  // from track 0); nothing when the files reach that far.
  void WriteFreeSectors(int32_t end);

 private:
  void WriteZeros(std::size_t count);

  const Layout& layout_;
  Sink& sink_;
  std::size_t next_ = 0;  // the entry whose sectors come next
};

// A file for a new disk: its entry (the sector count its own), its bytes and
// what follows them in its last sector.
struct DiskFile {
  Descriptor file;
  std::vector<uint8_t> bytes;
  Trailer trailer;
};

// The image of a newly formatted disk of `geometry`, labelled with the 8
// bytes of `label`, that holds `files` in order from the first sector of
// track 1. The fault of the first file that does not fit, and no image, when
// one does not.
PlaceFault MakeDiskImage(const Geometry& geometry, const uint8_t* label,
                         const std::vector<DiskFile>& files, std::vector<uint8_t>* image);

}  // namespace trdos

#endif
