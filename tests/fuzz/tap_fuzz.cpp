// A whole TAP file in memory through quillet's core, as the converter takes
// it: blocks read and checked, headers paired with their data blocks, tape
// files listed and turned into staging records (and back), then the image
// laid out from those records.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "quillet/messages.h"
#include "quillet/staging.h"
#include "quillet/tap_reader.h"
#include "quillet/tape_listing.h"
#include "quillet/tape_pairing.h"
#include "quillet/trd_image.h"
#include "trd_model.h"

using namespace quillet;

namespace {

void CheckRecordCodec(const StagingRecord& record, std::vector<uint8_t>& head) {
  head.assign(kStagingRecordSize, 0);
  EncodeStagingRecord(record, head.data());
  const StagingRecord back = DecodeStagingRecord(head.data());
  FUZZ_CHECK(back.valid == record.valid && back.type == record.type);
  FUZZ_CHECK(std::memcmp(back.name, record.name, sizeof record.name) == 0);
  FUZZ_CHECK(back.array_name == record.array_name && back.length == record.length);
  FUZZ_CHECK(back.param1 == record.param1 && back.param2 == record.param2);
}

// The warning for a file left off names it and the tape, and ends its line.
void CheckLeftOff(LeftOff reason, const char* tap_name, const StagingRecord& record) {
  const std::string warning = FormatLeftOff(reason, tap_name, record);
  // Callers may pass kNone: an empty warning is then the right answer, and the text checks below
  // are skipped.
  FUZZ_CHECK(warning.empty() == (reason == LeftOff::kNone));
  if (reason == LeftOff::kNone) return;
  FUZZ_CHECK(warning.back() == '\n' && warning.find(tap_name) != std::string::npos);
  FUZZ_CHECK(warning.find("'" + DisplayName(record) + "'") != std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // The tape length and the positions are int32_t, so a larger size would not survive the cast
  // below.
  if (size > INT32_MAX) return 0;
  const std::vector<uint8_t> bytes(data, data + size);
  MemoryTapSource source(bytes);
  TapState context;
  const char* const tap_name = "fuzz.tap";
  context.tap_length = static_cast<int32_t>(size);
  // Kept between runs and not cleared, so bytes of an earlier block can lie past the current one;
  // the checks below use only the current block's length.
  static uint8_t work[kWorkBufferSize];
  Pairing pairing;
  std::vector<zxfuzz::StagedFile> staged;

  // Each pass reads one block and hands it to the pairing. The passes are bounded so that a reader
  // that stopped advancing would fail instead of looping for ever: four input bytes allow passes 0
  // to 3.
  for (std::size_t blocks = 0;; ++blocks) {
    // Every block takes at least its two length bytes.
    FUZZ_CHECK(blocks <= size / 2 + 1);
    const int32_t before = source.Position();
    TapFault fault = TapFault::kNone;
    const int block = ReadTapBlock(source, context, work, &fault);
    const int32_t after = source.Position();
    FUZZ_CHECK(after >= before && after <= context.tap_length);
    FUZZ_CHECK(fault != TapFault::kReadError);
    switch (block) {
      case kTapHeader:
        FUZZ_CHECK(fault == TapFault::kNone && after - before == 2 + kHeaderBlockSize);
        FUZZ_CHECK(context.record.valid == 1 && context.record.type <= kTapeTypeCode);
        FUZZ_CHECK(context.record.name[kTapeNameSize] == 0 &&
                   BlockXor(work, kHeaderBlockSize) == 0);
        break;
      case kTapData:
        FUZZ_CHECK(fault == TapFault::kNone);
        // Four bytes go with the payload: two of length, the flag and the checksum. A payload of
        // 10 moves the position by 14, and the XOR runs over 12 bytes, as the length word is not
        // part of it.
        FUZZ_CHECK(after - before == 4 + context.payload_length && work[0] == kFlagData);
        FUZZ_CHECK(BlockXor(work, context.payload_length + 2u) == 0);
        break;
      case kTapEnd:
        // At the end before the block, or right after its length word.
        FUZZ_CHECK(fault == TapFault::kNone && after >= context.tap_length);
        break;
      case kTapStop: {
        const char* message = TapFaultMessage(fault);
        // A stop need not be a fault, but a fault must have a message to print.
        FUZZ_CHECK(fault == TapFault::kNone || message != nullptr);
        if (message != nullptr) FUZZ_CHECK(FormatTapError(message).back() == '\n');
        break;
      }
      default:
        FUZZ_CHECK(false);
    }

    const PairingStep step = PairBlock(pairing, block, context);
    if (step == PairingStep::kStop) {
      FUZZ_CHECK(block == kTapEnd || block == kTapStop);
      break;
    }
    if (step == PairingStep::kWait) FUZZ_CHECK(block == kTapHeader);
    // A mismatch does not end the run: it gets its warning, then the `continue` below goes on to
    // the next block with nothing staged.
    if (step == PairingStep::kLengthMismatch) {
      FUZZ_CHECK(block == kTapData && context.payload_length != context.record.length);
      FUZZ_CHECK(!FormatLengthWarning(tap_name, context.record).empty());
    }
    if (step != PairingStep::kComplete) continue;

    const StagingRecord& record = context.record;
    FUZZ_CHECK(block == kTapData && record.valid == 1 && record.type <= kTapeTypeCode);
    FUZZ_CHECK(record.length == context.payload_length);
    zxfuzz::CheckListing(record, FormatListing(record));
    FUZZ_CHECK(DisplayName(record).size() <= kTapeNameSize + 1);
    // The converter's refusals: a full catalogue first, then the length.
    const LeftOff refusal = EntryRefusal(static_cast<int>(staged.size()), record);
    // Room on the disk is known only once the files are laid out, so this reason is left to the
    // result of LayOutImage.
    FUZZ_CHECK(refusal != LeftOff::kNoRoom);
    CheckLeftOff(refusal, tap_name, record);
    if (refusal == LeftOff::kNone) {
      zxfuzz::StagedFile file;
      CheckRecordCodec(record, file.head);
      // work[0] is the flag, so the payload starts one byte in. It is copied here because the next
      // block is read into the same buffer.
      file.data.assign(work + 1, work + 1 + context.payload_length);
      staged.push_back(std::move(file));
    }
    // `record` refers to context.record, so clearing the context has to wait until the pair is
    // staged or refused.
    context.payload_length = 0;
    context.record.valid = 0;
  }

  if (!staged.empty()) {
    const int left_off = zxfuzz::LayOutImage(staged);
    if (left_off >= 0) {
      // The index counts staged files, not tape blocks, and `context` has moved on by now, so the
      // record is decoded from the staged bytes.
      const StagingRecord record =
          DecodeStagingRecord(staged[static_cast<std::size_t>(left_off)].head.data());
      CheckLeftOff(LeftOff::kNoRoom, tap_name, record);
    }
  }
  return 0;
}
