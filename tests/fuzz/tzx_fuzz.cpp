// A tape read through libspectrum, as quillet's Linux build takes it: the
// first byte picks the file's name (and so how libspectrum tells its
// format), the rest is the file. The kept blocks then go through quillet's
// TAP reader and pairing, as the converter hands them on.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "quillet/messages.h"
#include "quillet/tap_reader.h"
#include "quillet/tape_pairing.h"
#include "tape/tape_reader.h"

using namespace quillet;

namespace {

const char* const kNames[] = {"fuzz.tzx",     "fuzz.pzx", "fuzz.tzx.gz", "fuzz.tap.gz",
                              "fuzz.tzx.bz2", "fuzz.zip", "FUZZ.TZX",    "fuzz.csw.zip"};

}  // namespace

// libspectrum keeps what it allocated on some of its own error paths (a zip
// entry whose CRC does not match, for one): its faults, not ours, and
// nothing a run of quillet notices. Only memory libspectrum allocated for
// itself is left out of the leak check; the tests' valgrind stage still
// sees every run of the program.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libspectrum_malloc\nleak:libspectrum_realloc\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char* name = kNames[data[0] % (sizeof kNames / sizeof kNames[0])];
  const tape::Reading reading = tape::ReadTape(data + 1, size - 1, name);
  FUZZ_CHECK(reading.status != tape::Status::kNoLibrary);
  if (reading.status == tape::Status::kDamaged) {
    FUZZ_CHECK(!reading.reason.empty() && reading.blocks.empty() && reading.notes.empty());
    FUZZ_CHECK(FormatTapError(TapeDamagedMessage(name, reading.reason).c_str()).back() == '\n');
    return 0;
  }
  // Every kept block fits a TAP block; the notes come in tape order; the
  // title is one line.
  std::size_t kept_bytes = 0;
  for (const std::vector<uint8_t>& block : reading.blocks) {
    FUZZ_CHECK(!block.empty() && block.size() <= tape::kMaxTapBlock);
    kept_bytes += 2 + block.size();
  }
  for (std::size_t i = 0; i < reading.notes.size(); ++i) {
    const tape::Note& note = reading.notes[i];
    FUZZ_CHECK(note.block >= 1 && (i == 0 || note.block > reading.notes[i - 1].block));
    FUZZ_CHECK(std::string(tape::TypeName(note.type)) != "block");
    const std::string warning = FormatTapeNote(name, note);
    FUZZ_CHECK(!warning.empty() && warning.back() == '\n' &&
               warning.find('\n') == warning.size() - 1);
  }
  for (char c : reading.title) FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  FUZZ_CHECK(reading.title.empty() || reading.title.back() != ' ');

  const std::vector<uint8_t> tap = tape::TapFile(reading);
  FUZZ_CHECK(tap.size() == kept_bytes);
  MemoryTapSource source(tap);
  TapState state;
  state.tap_length = static_cast<int32_t>(tap.size());
  static uint8_t work[kWorkBufferSize];
  Pairing pairing;
  // Each kept block is read as one TAP block, until the end or a fault.
  for (std::size_t blocks = 0;; ++blocks) {
    FUZZ_CHECK(blocks <= reading.blocks.size());
    TapFault fault = TapFault::kNone;
    const int block = ReadTapBlock(source, state, work, &fault);
    FUZZ_CHECK(fault != TapFault::kReadError);
    if (block == kTapData) FUZZ_CHECK(state.payload_length + 2u == reading.blocks[blocks].size());
    const PairingStep step = PairBlock(pairing, block, state);
    if (step == PairingStep::kStop) break;
    if (step == PairingStep::kComplete) {
      FUZZ_CHECK(state.record.valid == 1 && state.record.length == state.payload_length);
      state.payload_length = 0;
      state.record.valid = 0;
    }
  }
  return 0;
}
