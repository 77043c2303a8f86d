/*
 * Serves snapshot bytes from a stdio stream or from a caller's buffer through the window between
 * next_ and end_ that the inline Get reads. FileSource fills the window a chunk at a time and uses
 * taken_ to work out which stream offsets it holds. MemorySource has its whole buffer as the
 * window from the start, so it never refills.
 */
#include "morvane/byte_source.h"

#include <cstring>

namespace morvane {

// Overwrites the chunk, so the window must be used up or copied out first. A short read still
// counts as success; only no bytes at all gives false, and Failed then tells an error from the end
// of the data.
bool FileSource::Refill() {
  const std::size_t got = std::fread(chunk_.data(), 1, chunk_.size(), stream_);
  taken_ += static_cast<long>(got);
  next_ = chunk_.data();
  end_ = next_ + got;
  return got > 0;
}

void FileSource::Unget(int byte) {
  // A successful Get leaves next_ at least one past the chunk's start, even right after a refill,
  // so its byte can be given back. At the start itself nothing is done.
  if (next_ == chunk_.data()) return;
  --next_;
  chunk_[static_cast<std::size_t>(next_ - chunk_.data())] = static_cast<uint8_t>(byte);
}

std::size_t FileSource::Read(uint8_t* out, std::size_t count) {
  std::size_t n = static_cast<std::size_t>(end_ - next_);
  // With 10 bytes held and 30 wanted, 10 are copied, the chunk is refilled and 20 more are taken
  // from it. When 4096 or more are missing, the rest is read straight into `out` further down.
  if (n < count && count - n < chunk_.size()) {
    // A read shorter than a chunk (the header) goes through the chunk, so
    // that what follows it is held for the next reads and seeks.
    std::memcpy(out, next_, n);
    out += n;
    count -= n;
    // `n` still counts the bytes copied before the refill, so it is the right result when no more
    // arrive.
    if (!Refill()) return n;
    const std::size_t more = static_cast<std::size_t>(end_ - next_) < count
                                 ? static_cast<std::size_t>(end_ - next_)
                                 : count;
    std::memcpy(out, next_, more);
    next_ += more;
    return n + more;
  }
  if (n > count) n = count;
  std::memcpy(out, next_, n);
  next_ += n;
  if (n < count) {
    const std::size_t direct = std::fread(out + n, 1, count - n, stream_);
    taken_ += static_cast<long>(direct);
    n += direct;
  }
  return n;
}

void FileSource::Skip(uint32_t count) {
  const std::size_t left = static_cast<std::size_t>(end_ - next_);
  if (count <= left) {
    next_ += count;
    return;
  }
  // The stream is already past the bytes held, so they come off the distance: skipping 50 with 10
  // held moves it by 40. The window is then emptied, so that the next Get refills from the new
  // place.
  if (std::fseek(stream_, static_cast<long>(count - left), SEEK_CUR) == 0) {
    taken_ += static_cast<long>(count - left);
  }
  next_ = end_ = chunk_.data();
}

void FileSource::Seek(int32_t offset) {
  // After two full refills taken_ is 8192 and `start` is 4096, so Seek(5000) only moves next_ to
  // byte 904 of the chunk.
  const long start = taken_ - (end_ - chunk_.data());
  if (offset >= start && offset <= taken_) {
    next_ = chunk_.data() + (offset - start);
    return;
  }
  if (std::fseek(stream_, static_cast<long>(offset), SEEK_SET) == 0) taken_ = offset;
  next_ = end_ = chunk_.data();
}

bool FileSource::Failed() const { return std::ferror(stream_) != 0; }

// The byte is ignored, since the buffer is read-only and still holds it.
void MemorySource::Unget(int) {
  if (next_ != bytes_) --next_;
}

std::size_t MemorySource::Read(uint8_t* out, std::size_t count) {
  const std::size_t left = static_cast<std::size_t>(end_ - next_);
  const std::size_t n = count < left ? count : left;
  // An empty source may hold no buffer at all: nothing to copy then.
  if (n > 0) std::memcpy(out, next_, n);
  next_ += n;
  return n;
}

void MemorySource::Skip(uint32_t count) {
  const std::size_t left = static_cast<std::size_t>(end_ - next_);
  next_ += count < left ? count : left;
}

void MemorySource::Seek(int32_t offset) {
  const std::size_t size = static_cast<std::size_t>(end_ - bytes_);
  // A negative offset goes to the start and one past the end goes to the end, where Get returns
  // -1.
  next_ = bytes_ + (offset < 0 ? 0 : static_cast<std::size_t>(offset) < size ? offset : size);
}

}  // namespace morvane
