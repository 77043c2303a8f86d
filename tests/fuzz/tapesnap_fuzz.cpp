// Tape bytes through tapesnap's core: libspectrum reads them, the deck plays
// them on the machine, and the run ends within a bounded emulated time. On
// the 48K ROM where it is there (E2E_ROMS, else ../shared/trdos/roms), so
// that LOAD, the ROM's loader and its trap run; always also on a ROM of a few
// bytes whose key wait samples the EAR for ever, so that every edge of every
// block is played and heard.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "tapesnap/session.h"

namespace {

std::vector<uint8_t> g_rom;
std::vector<uint8_t> g_listener(machine48::kRomSize, 0);

// The emulated time of a run: on the ROM, long enough for the seeds' blocks
// that its loader takes at once and their stop; on the listener, whose every
// edge is played, the first seconds of the tape.
constexpr uint64_t kRomBound = uint64_t{30} * machine48::kTStatesPerSecond;
constexpr uint64_t kListenerBound = uint64_t{4} * machine48::kTStatesPerSecond;

void Check(const uint8_t* rom, uint64_t bound, const uint8_t* data, std::size_t size) {
  tapesnap::Options options;
  options.extra_tstates = machine48::kTStatesPerSecond;
  options.max_tstates = bound;
  const tapesnap::Result r = tapesnap::LoadTape(rom, data, size, "fuzz.tap", options);
  if (r.stop == tapesnap::Stop::kBadTape) {
    FUZZ_CHECK(!r.tape_error.empty());
    return;
  }
  FUZZ_CHECK(r.stop != tapesnap::Stop::kNoKeyWait);
  // The run ends once its time is up; a block the ROM's loader took at once
  // may have carried the clock past the limit in one step.
  FUZZ_CHECK(r.limit <= bound);
  FUZZ_CHECK((r.stop == tapesnap::Stop::kTimeUp) == (r.tstates >= r.limit) ||
             r.stop == tapesnap::Stop::kTimeUp);
  FUZZ_CHECK(r.blocks > 0 && r.blocks_read >= 0 && r.blocks_read <= r.blocks);
  FUZZ_CHECK(static_cast<int>(r.unread.size()) == r.blocks - r.blocks_read);
  FUZZ_CHECK(r.ram.size() == 49152);
  // A reset stands at 0000, a tape wait at the call of LD-BYTES.
  FUZZ_CHECK(r.stop != tapesnap::Stop::kReset || r.registers.pc == 0x0000);
  FUZZ_CHECK(r.stop != tapesnap::Stop::kTapeWait || r.registers.pc == tapesnap::kLdBytes);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* dir = std::getenv("E2E_ROMS");
  const std::string path =
      (dir != nullptr && *dir != '\0' ? std::string(dir) : std::string(ZX_TRDOS_DIR) + "/roms") +
      "/48.rom";
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    g_rom.resize(machine48::kRomSize);
    if (std::fread(g_rom.data(), 1, g_rom.size(), f) != g_rom.size()) g_rom.clear();
    std::fclose(f);
  }
  // 0x0000 JP 0x10A8; 0x10A8 BIT 3,(IY+2) (the opening that marks KEY-INPUT);
  // IN A,(0xFE); JR back to 0x10A8.
  const uint8_t start[] = {0xC3, 0xA8, 0x10};
  const uint8_t wait[] = {0xFD, 0xCB, 0x02, 0x5E, 0xDB, 0xFE, 0x18, 0xF8};
  std::copy(start, start + sizeof start, g_listener.begin());
  std::copy(wait, wait + sizeof wait, g_listener.begin() + 0x10A8);
  return 0;
}

// libspectrum keeps what it allocated on some of its own error paths (a CSW
// recording whose sample rate it refuses, for one), as tzx_fuzz.cpp says:
// only memory libspectrum allocated for itself is left out of the leak check.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libspectrum_malloc\nleak:libspectrum_realloc\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (!g_rom.empty()) Check(g_rom.data(), kRomBound, data, size);
  Check(g_listener.data(), kListenerBound, data, size);
  return 0;
}
