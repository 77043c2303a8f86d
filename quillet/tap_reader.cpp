#include "quillet/tap_reader.h"

#include <climits>
#include <cstring>

#include "common/bytes.h"
#include "quillet/messages.h"

namespace quillet {

const char* TapFaultMessage(TapFault fault) {
  switch (fault) {
    case TapFault::kBlockTooLong:
      return kBlockTooLong;
    case TapFault::kHeaderTooShort:
      return kHeaderTooShort;
    case TapFault::kUnknownType:
      return kUnknownType;
    case TapFault::kBadHeaderChecksum:
      return kBadHeaderChecksum;
    case TapFault::kBadDataChecksum:
      return kBadDataChecksum;
    case TapFault::kBadFlag:
      return kBadFlag;
    case TapFault::kNone:
    case TapFault::kReadError:
      break;
  }
  return nullptr;
}

std::size_t MemoryTapSource::Read(uint8_t* to, std::size_t count) {
  const std::size_t left = position_ < length_ ? length_ - position_ : 0;
  const std::size_t got = count < left ? count : left;
  if (got > 0) std::memcpy(to, bytes_ + position_, got);
  position_ += got;
  return got;
}

int32_t FileTapSource::Position() {
  if (position_ < 0) return -1;
  return position_ > INT32_MAX ? INT32_MAX : static_cast<int32_t>(position_);
}

std::size_t FileTapSource::Read(uint8_t* to, std::size_t count) {
  if (count == 0) return 0;
  const std::size_t got = std::fread(to, 1, count, stream_);
  // An unknown position must stay -1: adding to it would make a false offset.
  if (position_ >= 0) position_ += static_cast<long>(got);
  return got;
}

uint8_t BlockXor(const uint8_t* bytes, std::size_t count) {
  uint8_t sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum = static_cast<uint8_t>(sum ^ bytes[i]);
  return sum;
}

int ReadTapBytes(TapSource& source, int32_t tap_length, uint8_t* work, std::size_t count,
                 TapFault* fault) {
  // With an unknown position, -1, this test does not fire for a real length, so the end of a pipe
  // shows as a short read: kTapStop with kNone.
  if (source.Position() >= tap_length) return kTapEnd;
  const std::size_t got = source.Read(work, count);
  if (source.Failed()) {
    *fault = TapFault::kReadError;
    return kTapStop;
  }
  // A short read ends the tape on both builds: the bytes that did not
  // arrive are never looked at.
  if (got < count) {
    *fault = TapFault::kNone;
    return kTapStop;
  }
  return 0;
}

namespace {

int Refuse(TapFault reason, TapFault* fault) {
  *fault = reason;
  return kTapStop;
}

}  // namespace

int ReadTapBlock(TapSource& source, TapState& tap, uint8_t* work, TapFault* fault) {
  *fault = TapFault::kNone;
  int r = ReadTapBytes(source, tap.tap_length, work, 2, fault);
  if (r != 0) return r;
  const uint16_t n = zx::GetLe16(work);
  // The length is held against the whole file, not the bytes left; a block running past the end is
  // caught by the short read below.
  if (static_cast<int32_t>(n) > tap.tap_length) return Refuse(TapFault::kBlockTooLong, fault);
  r = ReadTapBytes(source, tap.tap_length, work, n, fault);
  if (r != 0) return r;

  // With N = 0 nothing was read and offset 0 still holds the length word's
  // low byte, 0: such a block takes the header path.
  const uint8_t flag = work[0];
  if (flag == kFlagHeader) {
    if (n != kHeaderBlockSize) return Refuse(TapFault::kHeaderTooShort, fault);
    StagingRecord& record = tap.record;
    record.type = work[1];
    if (record.type > kTapeTypeCode) return Refuse(TapFault::kUnknownType, fault);
    std::memcpy(record.name, work + 2, kTapeNameSize);
    record.name[kTapeNameSize] = 0;
    record.length = zx::GetLe16(work + 12);
    if (record.type == kTapeTypeNumberArray || record.type == kTapeTypeCharacterArray) {
      record.param1 = 0;
      record.param2 = 0;
      record.array_name = work[15];
    } else {
      record.param1 = zx::GetLe16(work + 14);
      record.param2 = zx::GetLe16(work + 16);
    }
    // The sum covers the flag and the 17 header bytes. The record's fields are already overwritten
    // here, so they count only when kTapHeader is returned.
    if (BlockXor(work, 18) != work[18]) return Refuse(TapFault::kBadHeaderChecksum, fault);
    record.valid = 1;
    return kTapHeader;
  }
  if (flag == kFlagData) {
    // N is at least 1 here, since N = 0 took the header path. With N = 1 the sum of no bytes is 0,
    // which differs from the flag 0xFF, so the block is refused and N - 2 below cannot go
    // negative.
    if (BlockXor(work, n - 1u) != work[n - 1]) return Refuse(TapFault::kBadDataChecksum, fault);
    tap.payload_length = static_cast<uint16_t>(n - 2);
    return kTapData;
  }
  return Refuse(TapFault::kBadFlag, fault);
}

}  // namespace quillet
