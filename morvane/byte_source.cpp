#include "morvane/byte_source.h"

#include <cstring>

namespace morvane {

int FileSource::Get() {
  const int c = std::getc(stream_);
  return c == EOF ? -1 : c;
}

std::size_t FileSource::Read(uint8_t* out, std::size_t count) {
  return std::fread(out, 1, count, stream_);
}

void FileSource::Skip(uint32_t count) { std::fseek(stream_, static_cast<long>(count), SEEK_CUR); }

void FileSource::Seek(int32_t offset) { std::fseek(stream_, static_cast<long>(offset), SEEK_SET); }

bool FileSource::Failed() const { return std::ferror(stream_) != 0; }

int MemorySource::Get() { return position_ < size_ ? bytes_[position_++] : -1; }

std::size_t MemorySource::Read(uint8_t* out, std::size_t count) {
  const std::size_t n = count < size_ - position_ ? count : size_ - position_;
  std::memcpy(out, bytes_ + position_, n);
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
