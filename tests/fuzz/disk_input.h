// A disk image as the disk targets take it from a short input: the image's
// size, the sectors of track 0 that hold the catalogue and the disk
// information, and the sectors from track 1 on, up to the image's end. The
// rest of the image is zeros, so a whole disk fits in a few kilobytes.
//
//   bytes 0-1   the image's length in sectors, low byte first (at most
//               kMostSectors: a little longer than the largest disk)
//   byte 2      bytes added to that length (0 for an image of whole sectors)
//   then        up to kTrackZeroBytes bytes: track 0 from its first sector
//   then        the image from track 1 on
#ifndef ZX_TESTS_FUZZ_DISK_INPUT_H
#define ZX_TESTS_FUZZ_DISK_INPUT_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "trdos/catalogue.h"

namespace zxfuzz {

constexpr std::size_t kDiskHeaderSize = 3;
constexpr std::size_t kTrackZeroBytes = trdos::kInfoOffset + trdos::kSectorSize;
constexpr std::size_t kMostSectors = trdos::kLargestImageSize / trdos::kSectorSize + 16;

// The image of an input, in a buffer of zeros kept from one run to the
// next: a whole disk of zeros for every run would cost more than the run.
// The image ends where the buffer ends, so a read past the image's end is
// one past the buffer's, which the address sanitizer reports.
class DiskImage {
 public:
  DiskImage() : buffer_(kMostSectors * trdos::kSectorSize + 255, 0) {}

  void Load(const uint8_t* data, std::size_t size) {
    for (const Span& s : written_) std::fill_n(buffer_.begin() + s.at, s.count, 0);
    written_.clear();
    size_ = 0;
    if (size < kDiskHeaderSize) return;
    const std::size_t sectors = std::min<std::size_t>(data[0] | (data[1] << 8), kMostSectors);
    size_ = sectors * trdos::kSectorSize + data[2];
    data += kDiskHeaderSize;
    size -= kDiskHeaderSize;
    const std::size_t head = std::min(size, kTrackZeroBytes);
    Put(0, data, head);
    if (size > head) Put(trdos::kSystemTrackSize, data + head, size - head);
  }

  const uint8_t* data() const { return buffer_.data() + buffer_.size() - size_; }
  std::size_t size() const { return size_; }

 private:
  struct Span {
    std::ptrdiff_t at;
    std::size_t count;
  };

  // `count` bytes at `offset` of the image, as far as the image holds them.
  void Put(std::size_t offset, const uint8_t* bytes, std::size_t count) {
    if (offset >= size_) return;
    count = std::min(count, size_ - offset);
    const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(buffer_.size() - size_ + offset);
    std::copy_n(bytes, count, buffer_.begin() + at);
    written_.push_back({at, count});
  }

  std::vector<uint8_t> buffer_;
  std::size_t size_ = 0;
  std::vector<Span> written_;
};

// The input that gives `image` back, its data cut after `data_bytes` bytes
// from track 1 on (the targets' inputs are short); an image of whole
// sectors.
inline std::vector<uint8_t> InputFromDisk(const std::vector<uint8_t>& image,
                                          std::size_t data_bytes) {
  const std::size_t sectors = image.size() / trdos::kSectorSize;
  std::vector<uint8_t> input{static_cast<uint8_t>(sectors & 0xFF),
                             static_cast<uint8_t>(sectors >> 8), 0};
  input.insert(input.end(), image.begin(),
               image.begin() +
                   static_cast<std::ptrdiff_t>(std::min(image.size(), kTrackZeroBytes)));
  if (image.size() > trdos::kSystemTrackSize) {
    const std::size_t rest = std::min(image.size() - trdos::kSystemTrackSize, data_bytes);
    const auto from = image.begin() + static_cast<std::ptrdiff_t>(trdos::kSystemTrackSize);
    input.insert(input.end(), from, from + static_cast<std::ptrdiff_t>(rest));
  }
  return input;
}

}  // namespace zxfuzz

#endif
