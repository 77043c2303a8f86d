#include "morvane/byte_source.h"

#include <cstring>

namespace morvane {

bool FileSource::Refill() {
  held_ = std::fread(chunk_, 1, sizeof chunk_, stream_);
  next_ = 0;
  return held_ > 0;
}

void FileSource::Unget(int byte) {
  if (next_ > 0) chunk_[--next_] = static_cast<uint8_t>(byte);
}

std::size_t FileSource::Read(uint8_t* out, std::size_t count) {
  std::size_t n = held_ - next_ < count ? held_ - next_ : count;
  std::memcpy(out, chunk_ + next_, n);
  next_ += n;
  if (n < count) n += std::fread(out + n, 1, count - n, stream_);
  return n;
}

void FileSource::Skip(uint32_t count) {
  const std::size_t left = held_ - next_;
  if (count <= left) {
    next_ += count;
    return;
  }
  std::fseek(stream_, static_cast<long>(count - left), SEEK_CUR);
  held_ = next_ = 0;
}

void FileSource::Seek(int32_t offset) {
  std::fseek(stream_, static_cast<long>(offset), SEEK_SET);
  held_ = next_ = 0;
}

bool FileSource::Failed() const { return std::ferror(stream_) != 0; }

int MemorySource::Get() { return position_ < size_ ? bytes_[position_++] : -1; }

void MemorySource::Unget(int) {
  if (position_ > 0) --position_;
}

std::size_t MemorySource::Read(uint8_t* out, std::size_t count) {
  const std::size_t n = count < size_ - position_ ? count : size_ - position_;
  // An empty source may hold no buffer at all: nothing to copy then.
  if (n > 0) std::memcpy(out, bytes_ + position_, n);
  position_ += n;
  return n;
}

void MemorySource::Skip(uint32_t count) {
  position_ = count < size_ - position_ ? position_ + count : size_;
}

void MemorySource::Seek(int32_t offset) {
  position_ = offset < 0 ? 0 : static_cast<std::size_t>(offset) < size_ ? offset : size_;
}

}  // namespace morvane
