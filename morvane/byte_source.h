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
  // Up to `count` bytes into `out`; gives how many arrived.
  virtual std::size_t Read(uint8_t* out, std::size_t count) = 0;
  // Passes over `count` bytes.
  virtual void Skip(uint32_t count) = 0;
  // Positions the reading at `offset` from the start.
  virtual void Seek(int32_t offset) = 0;
  // True once a read has failed for another reason than the end of the data.
  virtual bool Failed() const = 0;
};

// A stream opened by the caller; the caller closes it.
class FileSource : public ByteSource {
 public:
  explicit FileSource(std::FILE* stream) : stream_(stream) {}
  int Get() override;
  std::size_t Read(uint8_t* out, std::size_t count) override;
  void Skip(uint32_t count) override;
  void Seek(int32_t offset) override;
  bool Failed() const override;

 private:
  std::FILE* stream_;
};

// Bytes held by the caller.
class MemorySource : public ByteSource {
 public:
  MemorySource(const uint8_t* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
  int Get() override;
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
