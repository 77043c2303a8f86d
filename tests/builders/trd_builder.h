// Builds TR-DOS disk images for tests, with an encoder of its own: the
// catalogue entries, the disk information sector and the files' sectors,
// each file where the one before it ends, as TR-DOS lays them out.
#ifndef ZX_TESTS_BUILDERS_TRD_BUILDER_H
#define ZX_TESTS_BUILDERS_TRD_BUILDER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zxtest {

// Offsets of the disk information sector's fields in the image.
constexpr std::size_t kTrdInfo = 8 * 256;
constexpr std::size_t kTrdFirstFreeSector = kTrdInfo + 0xE1;
constexpr std::size_t kTrdFirstFreeTrack = kTrdInfo + 0xE2;
constexpr std::size_t kTrdDiskType = kTrdInfo + 0xE3;
constexpr std::size_t kTrdFileCount = kTrdInfo + 0xE4;
constexpr std::size_t kTrdFreeSectors = kTrdInfo + 0xE5;  // low byte, high byte
constexpr std::size_t kTrdId = kTrdInfo + 0xE7;
constexpr std::size_t kTrdDeletedCount = kTrdInfo + 0xF4;
constexpr std::size_t kTrdLabel = kTrdInfo + 0xF5;

// The offset in the image of field `offset` of catalogue entry `k`: name
// 0-7, type 8, start 9-10, length 11-12, sectors 13, first sector 14,
// first track 15.
constexpr std::size_t TrdEntryField(std::size_t k, std::size_t offset) { return 16 * k + offset; }

// A disk of `tracks` logical tracks of disk type `disk_type`, whose image
// holds its first `image_tracks` (all of them when 0).
class TrdDisk {
 public:
  explicit TrdDisk(uint8_t disk_type = 0x16, int tracks = 160, int image_tracks = 0)
      : tracks_(tracks),
        bytes_(static_cast<std::size_t>(image_tracks ? image_tracks : tracks) * 4096) {
    bytes_[kTrdDiskType] = disk_type;
    bytes_[kTrdId] = 0x10;
    for (std::size_t i = 0; i < 8; ++i) bytes_[kTrdLabel + i] = static_cast<uint8_t>("TESTDISK"[i]);
    next_ = 16;
    SetFree();
  }

  // Adds a file of `sectors` sectors at the first free sector, its name
  // (blank padded to 8) and words as given and its sectors, as far as the
  // image holds them, filled with bytes of its own.
  TrdDisk& Add(const std::string& name, char type, uint16_t start, uint16_t length,
               uint8_t sectors) {
    const std::size_t k = bytes_[kTrdFileCount];
    uint8_t* e = bytes_.data() + TrdEntryField(k, 0);
    for (std::size_t i = 0; i < 8; ++i)
      e[i] = static_cast<uint8_t>(i < name.size() ? name[i] : ' ');
    e[8] = static_cast<uint8_t>(type);
    e[9] = static_cast<uint8_t>(start & 0xFF);
    e[10] = static_cast<uint8_t>(start >> 8);
    e[11] = static_cast<uint8_t>(length & 0xFF);
    e[12] = static_cast<uint8_t>(length >> 8);
    e[13] = sectors;
    e[14] = static_cast<uint8_t>(next_ % 16);
    e[15] = static_cast<uint8_t>(next_ / 16);
    for (std::size_t i = 0; i < sectors * 256u && next_ * 256 + i < bytes_.size(); ++i) {
      bytes_[next_ * 256 + i] = static_cast<uint8_t>((k * 37 + i * 11 + (i >> 8)) & 0xFF);
    }
    next_ += sectors;
    bytes_[kTrdFileCount] = static_cast<uint8_t>(k + 1);
    SetFree();
    return *this;
  }

  // Adds a file whose sectors hold `data` and then zeros, as many sectors
  // as `data` takes.
  TrdDisk& AddData(const std::string& name, char type, uint16_t start, uint16_t length,
                   const std::vector<uint8_t>& data) {
    const std::size_t first = next_;
    Add(name, type, start, length, static_cast<uint8_t>((data.size() + 255) / 256));
    for (std::size_t i = 0; i < (next_ - first) * 256u && first * 256 + i < bytes_.size(); ++i) {
      bytes_[first * 256 + i] = i < data.size() ? data[i] : 0;
    }
    return *this;
  }

  // Adds a BASIC file: its program lines, its variables, then the trailer
  // TR-DOS keeps after them (0x80 0xAA and the autostart line, low byte
  // first; 0x8000 for none).
  TrdDisk& AddBasic(const std::string& name, const std::vector<uint8_t>& lines,
                    uint16_t autostart, const std::vector<uint8_t>& variables = {}) {
    std::vector<uint8_t> data = lines;
    data.insert(data.end(), variables.begin(), variables.end());
    const std::size_t total = data.size();
    data.insert(data.end(), {0x80, 0xAA, static_cast<uint8_t>(autostart & 0xFF),
                             static_cast<uint8_t>(autostart >> 8)});
    return AddData(name, 'B', static_cast<uint16_t>(total), static_cast<uint16_t>(lines.size()),
                   data);
  }

  // Marks entry `k` deleted, as TR-DOS does: its first name byte 1, its
  // sectors kept, one more deleted file counted.
  TrdDisk& Delete(std::size_t k) {
    bytes_[TrdEntryField(k, 0)] = 0x01;
    ++bytes_[kTrdDeletedCount];
    return *this;
  }

  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  // The first free sector and the free count after the last file.
  void SetFree() {
    bytes_[kTrdFirstFreeSector] = static_cast<uint8_t>(next_ % 16);
    bytes_[kTrdFirstFreeTrack] = static_cast<uint8_t>(next_ / 16);
    const std::size_t free = static_cast<std::size_t>(tracks_) * 16 - next_;
    bytes_[kTrdFreeSectors] = static_cast<uint8_t>(free & 0xFF);
    bytes_[kTrdFreeSectors + 1] = static_cast<uint8_t>(free >> 8);
  }

  int tracks_;
  std::vector<uint8_t> bytes_;
  std::size_t next_;  // the first free sector, counted from track 0 sector 0
};

}  // namespace zxtest

#endif
