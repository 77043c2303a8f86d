// tapesnap's core: one tape loaded on the 48K machine as a user loads it
// (LOAD "" typed, PLAY pressed), or on the 128 (the menu's Tape Loader
// chosen), run to where the game runs on its own, and the machine as it
// then stands.
#ifndef ZX_TAPESNAP_SESSION_H
#define ZX_TAPESNAP_SESSION_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine48/machine.h"

namespace tapesnap {

// Where a run ended. The first three leave the machine to snapshot.
enum class Stop {
  kInterrupt,  // the program in RAM accepted an interrupt after the tape's last block
  kKeyWait,    // BASIC waits for a key after the tape
  kTapeWait,   // the program calls LD-BYTES for a block once the tape has ended
  kReset,      // the program went to 0000 after LOAD "": the machine reset
  kReport,     // BASIC stopped with an error report
  kTimeUp,     // none of those within the tape's length and a minute more
  kNoKeyWait,  // the ROM never waited for a key: no 48K BASIC (or 128 menu) in it
  kBadTape,    // libspectrum cannot read the tape, or it holds no data
};

// Called about once per emulated second.
class Progress {
 public:
  virtual ~Progress() = default;
  virtual void Show(int blocks_read, int blocks, uint64_t tstates) = 0;
};

struct Options {
  machine48::Model model = machine48::Model::k48;
  bool trap = true;  // the ROM's LD-BYTES takes standard blocks at once
  // The passes of a loader's edge-sampling loop, its delays and HALT waits
  // run at once while the tape holds its level (machine48/edge_loop.h), and
  // the CPU stepped on between the run's full looks at the machine where
  // nothing its stop watches can change: the same machine, sooner.
  bool accelerate = true;
  uint64_t extra_tstates = uint64_t{60} * machine48::kTStatesPerSecond;  // beyond the tape's length
  uint64_t max_tstates = 0;  // when not 0, the most any tape is given (fuzzing)
  Progress* progress = nullptr;
};

struct Result {
  Stop stop = Stop::kBadTape;
  std::string tape_error;  // libspectrum's reason, for kBadTape
  machine48::Model model = machine48::Model::k48;
  uint32_t tstates_per_second = machine48::kTStatesPerSecond;  // the model's clock
  machine48::Registers registers{};
  // The 48K's 0x4000-0xFFFF; the 128's eight banks, bank 0 first.
  std::vector<uint8_t> ram;
  uint8_t port_7ffd = 0;  // the 128's paging
  bool paged = false;     // on the 48K: the program wrote the 128's paging port
  std::array<uint8_t, machine48::kAyRegisters> ay{};  // the 128's AY registers
  uint8_t ay_selected = 0;
  uint8_t border = 0;          // the border colour (port 0xFE's low bits)
  uint32_t frame_tstates = 0;  // T-states since the last interrupt
  int blocks = 0;              // data blocks on the tape
  int blocks_read = 0;
  int blocks_played = 0;    // of those, the blocks read from their edges, not taken at once
  std::vector<int> unread;  // the blocks never read, numbered from 1
  uint64_t tstates = 0;     // emulated time from power on to the stop (kTapeWait: to the call)
  uint64_t limit = 0;       // the time given, for kTimeUp
  uint16_t reset_from = 0;  // kReset: the PC of the instruction that went to 0000
  // The last error report BASIC printed, its ERR_NR (basic/reports.h) and
  // where BASIC stopped, PPC and SUBPPC: for kReport the report that stopped
  // the run while the tape played; for kKeyWait one printed after the tape,
  // before that key wait. kReportOk for none.
  uint8_t report = 0xFF;
  uint16_t report_line = 0;
  uint8_t report_statement = 0;
};

// The ROM's addresses that a run watches.
constexpr uint16_t kKeyInput = 0x10A8;    // KEY-INPUT: BASIC waits for a key
constexpr uint16_t kLdBytes = 0x0556;     // LD-BYTES: load a block
constexpr uint16_t kLdBytesEnd = 0x0605;  // past LD-EDGE-1, the routine's last part
constexpr uint16_t kSaLdRet = 0x053F;     // SA/LD-RET: where LD-BYTES returns
constexpr uint16_t kMain4 = 0x1303;       // MAIN-4: BASIC prints its report
// The 128's: in ROM 0, the editor's waits for a key (BIT 5,(HL); JR Z,-4
// over FLAGS), at the menu and in the editor, and after 128 BASIC's report;
// in RAM, the routines 128 BASIC pages the ROMs through.
constexpr uint16_t kEditorKeyWait = 0x3683;
constexpr uint16_t kEditorReportWait = 0x25E3;
constexpr uint16_t kPagingRoutines = 0x5B00;
constexpr uint16_t kPagingRoutinesEnd = 0x5C00;

// Loads `tape` (the file `name`, for its extension) on a machine with `rom` (16384 bytes; for
// options.model 128, 32768: ROM 0 then ROM 1) and runs it to its stop.
Result LoadTape(const uint8_t* rom, const uint8_t* tape, std::size_t length, const char* name,
                const Options& options);

// The machine of a run that left one (kInterrupt, kKeyWait, kTapeWait) as
// the bytes of a Z80 snapshot of its model in `z80`; false with the reason
// in `error`.
bool WriteSnapshot(const Result& result, std::vector<uint8_t>* z80, std::string* error);

}  // namespace tapesnap

#endif
