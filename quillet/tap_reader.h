// The TAP block reader: one block per call from a tape source into the
// work buffer, tested against the file's length, its flag and checksum.
// It prints nothing; the fault it finds comes back to the caller.
#ifndef ZX_QUILLET_TAP_READER_H
#define ZX_QUILLET_TAP_READER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "quillet/records.h"

namespace quillet {

constexpr int kTapHeader = 0;
constexpr int kTapData = 255;
constexpr int kTapEnd = 1;
constexpr int kTapStop = -1;

constexpr uint8_t kFlagHeader = 0x00;
constexpr uint8_t kFlagData = 0xFF;
constexpr uint16_t kHeaderBlockSize = 19;

// Why ReadTapBlock gave -1.
enum class TapFault {
  kNone,       // a block cut short by the end of the file: no message
  kReadError,  // the stream reported an error: the system error report
  kBlockTooLong,
  kHeaderTooShort,
  kUnknownType,
  kBadHeaderChecksum,
  kBadDataChecksum,
  kBadFlag,
};

// The message of a format fault; null for kNone and kReadError.
const char* TapFaultMessage(TapFault fault);

// Where the tape's bytes come from.
class TapSource {
 public:
  virtual ~TapSource() = default;
  // The read position in bytes from the start; -1 when unknown.
  virtual int32_t Position() = 0;
  // Reads up to `count` bytes; returns how many arrived.
  virtual std::size_t Read(uint8_t* to, std::size_t count) = 0;
  // True once a read has failed with an error (not merely at the end).
  virtual bool Failed() = 0;
};

// A tape in memory (not owned).
class MemoryTapSource : public TapSource {
 public:
  MemoryTapSource(const uint8_t* bytes, std::size_t length) : bytes_(bytes), length_(length) {}
  explicit MemoryTapSource(const std::vector<uint8_t>& bytes)
      : MemoryTapSource(bytes.data(), bytes.size()) {}
  int32_t Position() override { return static_cast<int32_t>(position_); }
  std::size_t Read(uint8_t* to, std::size_t count) override;
  bool Failed() override { return false; }

 private:
  const uint8_t* bytes_;
  std::size_t length_;
  std::size_t position_ = 0;
};

// A tape in an open stream (not owned). The position is asked of the
// stream once and then counted; a stream that cannot tell it (a pipe)
// keeps -1.
class FileTapSource : public TapSource {
 public:
  explicit FileTapSource(std::FILE* stream) : stream_(stream), position_(std::ftell(stream)) {}
  int32_t Position() override;
  std::size_t Read(uint8_t* to, std::size_t count) override;
  bool Failed() override { return std::ferror(stream_) != 0; }

 private:
  std::FILE* stream_;
  long position_;
};

// XOR of the first `count` bytes; 0 for none.
uint8_t BlockXor(const uint8_t* bytes, std::size_t count);

// 0 when `count` bytes stand in `work` from offset 0; 1 when the position
// was already at or past `tap_length`; -1 after a read error (kReadError)
// or when fewer bytes arrived (kNone).
int ReadTapBytes(TapSource& source, int32_t tap_length, uint8_t* work, std::size_t count,
                 TapFault* fault);

// The next block: 0 a header (in tap.record, valid set), 255 a data block
// (its N bytes in `work` from offset 0, tap.payload_length = N - 2), 1 the
// end of the tape, -1 with `fault` saying why. `work` holds
// kWorkBufferSize bytes.
int ReadTapBlock(TapSource& source, TapState& tap, uint8_t* work, TapFault* fault);

}  // namespace quillet

#endif
