// Where the memory data of a snapshot is read from: an open file in the
// program, a byte buffer in the tests.
#ifndef ZX_MORVANE_BYTE_SOURCE_H
#define ZX_MORVANE_BYTE_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace morvane {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The next byte (0..255), or -1 when the data has ended or cannot be read.
  virtual int Get() = 0;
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
};

// A stream opened by the caller; the caller closes it. Single bytes are
// taken from a chunk read ahead, so that decoding costs no call per byte.
class FileSource : public ByteSource {
 public:
  explicit FileSource(std::FILE* stream) : stream_(stream) {}
  int Get() override {
    if (next_ == held_ && !Refill()) return -1;
    return chunk_[next_++];
  }
  void Unget(int byte) override;
  std::size_t Read(uint8_t* out, std::size_t count) override;
  void Skip(uint32_t count) override;
  void Seek(int32_t offset) override;
  bool Failed() const override;

 private:
  bool Refill();
  std::FILE* stream_;
  uint8_t chunk_[4096] = {};
  std::size_t held_ = 0;  // bytes in chunk_
  std::size_t next_ = 0;  // the next of them to give
};

// Bytes held by the caller.
class MemorySource : public ByteSource {
 public:
  MemorySource(const uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
  int Get() override;
  void Unget(int byte) override;
  std::size_t Read(uint8_t* out, std::size_t count) override;
  void Skip(uint32_t count) override;
  void Seek(int32_t offset) override;
  bool Failed() const override { return false; }
  std::size_t position() const { return position_; }

 private:
  const uint8_t* bytes_;
  std::size_t size_;
  std::size_t position_ = 0;
};

}  // namespace morvane

#endif
