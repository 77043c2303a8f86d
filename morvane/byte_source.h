// Where the memory data of a snapshot is read from: an open file in the
// program, a byte buffer in the tests.
#ifndef ZX_MORVANE_BYTE_SOURCE_H
#define ZX_MORVANE_BYTE_SOURCE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace morvane {

// Single bytes come from a window of bytes held by the source, so that the
// decoders pay a call only when the window runs out.
class ByteSource {
 public:
  ByteSource() = default;
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;
  virtual ~ByteSource() = default;
  // The next byte (0..255), or -1 when the data has ended or cannot be read.
  int Get() {
    if (next_ == end_ && !Refill()) return -1;
    return *next_++;
  }
  // The bytes held ahead of the reading, for taking a stretch of them at
  // once: Take(n) passes over n of the held_count() bytes at held().
  const uint8_t* held() const { return next_; }
  std::size_t held_count() const { return static_cast<std::size_t>(end_ - next_); }
  void Take(std::size_t count) { next_ += count; }
  // Gives back the byte that the last Get returned.
  virtual void Unget(int byte) = 0;
  // Up to `count` bytes into `out`; gives how many arrived.
  virtual std::size_t Read(uint8_t* out, std::size_t count) = 0;
  // Passes over `count` bytes.
  virtual void Skip(uint32_t count) = 0;
  // Positions the reading at `offset` from the start.
  virtual void Seek(int32_t offset) = 0;
  // True once a read has failed for another reason than the end of the data.
  virtual bool Failed() const = 0;

 protected:
  // Puts further bytes in the window; false when none are left.
  virtual bool Refill() = 0;
  const uint8_t* next_ = nullptr;  // the next byte to give
  const uint8_t* end_ = nullptr;   // the end of the window
};

// A stream opened by the caller at its start; the caller closes it. The
// bytes are read ahead in chunks.
class FileSource : public ByteSource {
 public:
  explicit FileSource(std::FILE* stream) : stream_(stream) { next_ = end_ = chunk_.data(); }
  void Unget(int byte) override;
  std::size_t Read(uint8_t* out, std::size_t count) override;
  void Skip(uint32_t count) override;
  void Seek(int32_t offset) override;
  bool Failed() const override;

 private:
  bool Refill() override;
  std::FILE* stream_;
  std::array<uint8_t, 4096> chunk_ = {};
  // How far into the stream the reading has gone: the offset of end_. A
  // seek to a byte still held in the chunk moves within it.
  long taken_ = 0;
};

// Bytes held by the caller.
class MemorySource : public ByteSource {
 public:
  MemorySource(const uint8_t* bytes, std::size_t size) : bytes_(bytes) {
    next_ = bytes;
    end_ = bytes + size;
  }
  void Unget(int byte) override;
  std::size_t Read(uint8_t* out, std::size_t count) override;
  void Skip(uint32_t count) override;
  void Seek(int32_t offset) override;
  bool Failed() const override { return false; }
  std::size_t position() const { return static_cast<std::size_t>(next_ - bytes_); }

 private:
  bool Refill() override { return false; }
  const uint8_t* bytes_;
};

}  // namespace morvane

#endif
