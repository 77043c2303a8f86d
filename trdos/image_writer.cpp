#include "trdos/image_writer.h"

#include <array>
#include <cstring>

namespace trdos {

namespace {

// The padding and the free sectors go out in pieces of zeros as large as a
// sink's write is worth: each piece may be one write of the system.
constexpr std::size_t kZeroPiece = 65536;

}  // namespace

Trailer BasicTrailer(uint16_t autostart) {
  Trailer trailer;
  trailer.present = true;
  EncodeBasicTrailer(autostart, trailer.bytes);
  return trailer;
}

Trailer ArrayTrailer(uint8_t name_byte) {
  Trailer trailer;
  trailer.present = true;
  EncodeArrayTrailer(name_byte, trailer.bytes);
  return trailer;
}

void FormatSystemTrack(uint8_t* track) {
  std::memset(track, 0, kSystemTrackSize);
  // The blanks run from 0xEB to 0xF3 and stop just before the deleted count at 0xF4, which stays
  // zero.
  std::memset(track + kInfoOffset + kInfoBlanks, ' ', kInfoBlanksSize);
}

void ImageWriter::WriteSystemTrack(const uint8_t* base, DiskInfo info) {
  std::array<uint8_t, kSystemTrackSize> track;
  std::memcpy(track.data(), base, kSystemTrackSize);
  // Clears the entries that `base` may carry. The zero after the last new entry then serves as the
  // end mark.
  std::memset(track.data(), 0, kCatalogueSize);
  for (std::size_t k = 0; k < layout_.entries.size() && k < static_cast<std::size_t>(kMaxFiles);
       ++k) {
    EncodeEntry(layout_.entries[k], track.data() + k * kEntrySize);
  }
  // The label, TR-DOS id and deleted count stay as the caller gave them.
  info.disk_type = layout_.geometry.disk_type;
  info.first_free = layout_.first_free;
  info.file_count = static_cast<uint8_t>(layout_.entries.size() & 0xFF);
  info.free_sectors = static_cast<uint16_t>(layout_.free_sectors & 0xFFFF);
  UpdateDiskInfo(info, track.data() + kInfoOffset);
  sink_.Write(track.data(), track.size());
}

void ImageWriter::WriteFile(const uint8_t* data, std::size_t length, const Trailer& trailer) {
  if (next_ >= layout_.entries.size()) return;
  // Each call uses up one entry, so an empty file needs its call too, or the next file would get
  // the wrong sector count.
  const std::size_t size = layout_.entries[next_++].file.sectors * kSectorSize;
  if (length > size) length = size;
  if (length > 0) sink_.Write(data, length);
  std::size_t rest = size - length;
  // With 300 bytes in two sectors, 212 remain: 4 for the trailer and 208 zeros. If fewer than 4
  // remain, the trailer is left out.
  if (trailer.present && rest >= kTrailerSize) {
    sink_.Write(trailer.bytes, kTrailerSize);
    rest -= kTrailerSize;
  }
  WriteZeros(rest);
}

void ImageWriter::WriteFreeSectors(int32_t end) {
  const int32_t from = LinearSector(layout_.first_free);
  if (end > from) WriteZeros(static_cast<std::size_t>(end - from) * kSectorSize);
}

void ImageWriter::WriteZeros(std::size_t count) {
  // Made once, on the heap rather than in the program's own bytes.
  static const std::vector<uint8_t> zeros(kZeroPiece, 0);
  // A count of 645120 takes nine full pieces and one of 55296; a count of 0 writes nothing.
  while (count > 0) {
    const std::size_t piece = count < zeros.size() ? count : zeros.size();
    sink_.Write(zeros.data(), piece);
    count -= piece;
  }
}

PlaceFault MakeDiskImage(const Geometry& geometry, const uint8_t* label,
                         const std::vector<DiskFile>& files, std::vector<uint8_t>* image) {
  image->clear();
  Layout layout = EmptyLayout(geometry);
  for (const DiskFile& f : files) {
    const PlaceFault fault = Place(&layout, f.file, f.file.sectors);
    if (fault != PlaceFault::kNone) return fault;
  }
  MemorySink sink;
  ImageWriter writer(layout, sink);
  std::vector<uint8_t> track(kSystemTrackSize);
  FormatSystemTrack(track.data());
  DiskInfo info;
  std::memcpy(info.label, label, kNameSize);
  writer.WriteSystemTrack(track.data(), info);
  for (const DiskFile& f : files) writer.WriteFile(f.bytes.data(), f.bytes.size(), f.trailer);
  writer.WriteFreeSectors(TotalSectors(geometry));
  image->swap(sink.bytes());
  return PlaceFault::kNone;
}

}  // namespace trdos
