#include "tapesnap/session.h"

#include <algorithm>
#include <cstring>

#include "basic/reports.h"
#include "machine48/edge_loop.h"
#include "machine48/tape_deck.h"
#include "machine48/z80_snapshot.h"
#include "tapesnap/rom_loader_trap.h"
#include "tapesnap/stop_rule.h"

namespace tapesnap {
namespace {

using machine48::kTStatesPerSecond;
using machine48::Machine;
using machine48::Model;
using machine48::TapeDeck;

// The ROM's first key wait comes after its memory test: about 1.3 s.
constexpr uint64_t kStartLimit = uint64_t{5} * kTStatesPerSecond;
// A key held for 5 frames is taken once (the ROM repeats after 35) and a
// key up for 10 is free again (the ROM forgets a key after 5).
uint64_t KeyDown(const Machine& machine) { return 5 * uint64_t{machine.frame_tstates()}; }
uint64_t KeyUp(const Machine& machine) { return 10 * uint64_t{machine.frame_tstates()}; }

void RunFor(Machine* machine, uint64_t tstates) {
  const uint64_t end = machine->time() + tstates;
  while (machine->time() < end) machine->Step();
}

void Type(Machine* machine, std::initializer_list<machine48::Key> keys) {
  for (machine48::Key key : keys) machine->Press(key);
  RunFor(machine, KeyDown(*machine));
  machine->ReleaseAll();
  RunFor(machine, KeyUp(*machine));
}

// The machine as it stands, as a snapshot holds it.
struct MachineState {
  machine48::Registers registers{};
  std::vector<uint8_t> ram;  // the 48K's 0x4000-0xFFFF, the 128's banks 0-7
  uint8_t border = 0;
  uint64_t time = 0;
  uint8_t port_7ffd = 0;
  std::array<uint8_t, machine48::kAyRegisters> ay{};
  uint8_t ay_selected = 0;

  void Take(const Machine& machine) {
    registers = machine.registers();
    ram.clear();
    if (machine.model() == Model::k128) {
      for (int n = 0; n < machine48::kBanks; ++n) {
        ram.insert(ram.end(), machine.bank(n), machine.bank(n) + machine48::kBankSize);
      }
    } else {
      for (int n : {5, 2, 0}) {
        ram.insert(ram.end(), machine.bank(n), machine.bank(n) + machine48::kBankSize);
      }
    }
    border = static_cast<uint8_t>(machine.ula_out() & 0x07);
    time = machine.time();
    port_7ffd = machine.port_7ffd();
    ay = machine.ay_registers();
    ay_selected = machine.ay_selected();
  }
};

// Whether the 128 editor waits for a key now.
bool EditorKeyWait(const Machine& machine, uint16_t pc) {
  return machine.model() == Model::k128 && !machine.basic_rom_paged() &&
         (pc == kEditorKeyWait || pc == kEditorReportWait);
}

uint16_t Peek16(const Machine& machine, uint16_t address) {
  return static_cast<uint16_t>(machine.Peek(address) |
                               machine.Peek(static_cast<uint16_t>(address + 1)) << 8);
}

// Runs at once the passes of the loop at the PC that the rule would have
// seen go by with no stop (machine48/edge_loop.h). While the tape plays,
// nothing that rule watches changes before the next edge but the PC, which
// stays in the loop; the pass that reads past the edge is made too, for no
// stop falls within a pass: its PC stays in the loop, it holds no
// interrupt, and the deck's clocks of quiet and end run from the edge
// itself. Stopped by a block of its own, the tape starts again when a
// loader reads the EAR: only a loop that does not read it runs, to the
// time given. Played out, it holds its level to that time, but for a tape
// wait: the ROM's loader has kSettle from the end to give up.
bool SkipLoop(Machine* machine, TapeDeck* deck, const Moment& moment, uint64_t limit) {
  constexpr uint64_t kNever = UINT64_MAX;
  if (!moment.quiet) {
    return machine48::SkipEdgeLoop(machine, deck, deck->level(), deck->next_edge(), limit) != 0;
  }
  if (!moment.ended) return machine48::SkipEdgeLoop(machine, nullptr, false, kNever, limit) != 0;
  uint64_t until = limit;
  if (moment.rom_ld_bytes && moment.in_loader && !moment.typed_load) {
    until = std::min(until, machine->time() + (kSettle - moment.ended_for));
  }
  return machine48::SkipEdgeLoop(machine, deck, deck->level(), kNever, until) != 0;
}

// What the run's loop has seen at its last full look at the machine, for
// StepWhilePlain.
struct Seen {
  uint64_t horizon;  // the time at which the deck or the stop rule's clocks move
  uint64_t next_edge;
  bool quiet;
  bool ended;
  bool in_loader;
  bool is128;
};

// Steps the machine from boundary to boundary for as long as each is one
// at which the run's loop would only step it again: the time short of the
// horizon, the deck as it was (no edge played), no interrupt due, the PC
// at none of the addresses the stop rule or the trap look for, neither
// entering nor leaving the loader's routine, at no edge loop to run at
// once. `last_pc` follows the PC of each instruction run.
void StepWhilePlain(Machine* machine, const TapeDeck& deck, const Seen& seen, uint16_t* last_pc) {
  for (;;) {
    if (machine->time() >= seen.horizon || deck.next_edge() != seen.next_edge ||
        deck.quiet() != seen.quiet || deck.ended() != seen.ended || machine->InterruptDue()) {
      return;
    }
    const uint16_t pc = machine->pc();
    if (pc == 0x0000 || pc == kLdBytes || pc == kKeyInput || pc == kMain4) return;
    if (seen.is128 && (pc == kEditorKeyWait || pc == kEditorReportWait)) return;
    // Once out of the loader, only a call of it brings the run back in.
    if (seen.in_loader && (pc < kLdBytes || pc >= kLdBytesEnd || !machine->basic_rom_paged())) {
      return;
    }
    if (machine48::IsEdgeLoopHead(machine->Peek(pc))) return;
    *last_pc = pc;
    machine->Step();
  }
}

}  // namespace

Result LoadTape(const uint8_t* rom, const uint8_t* tape, std::size_t length, const char* name,
                const Options& options) {
  Result result;
  const bool is128 = options.model == Model::k128;
  result.model = options.model;
  result.tstates_per_second = is128 ? machine48::kTStatesPerSecond128 : kTStatesPerSecond;
  TapeDeck deck;
  if (!deck.Load(tape, length, name, &result.tape_error)) return result;
  result.blocks = deck.data_blocks();

  // KEY-INPUT opens with BIT 3,(IY+2), LD-BYTES with INC D; EX AF,AF';
  // DEC D; DI, MAIN-4 with HALT; RES 5,(IY+1), in every 48K BASIC ROM (the
  // 128's ROM 1): without the first, no BASIC waits; without the second, no
  // block is taken at once and no call of the loader is a tape wait;
  // without the third, no report stops the run. The 128's ROM 0 waits for
  // the menu's key with BIT 5,(HL); JR Z,-4.
  const uint8_t* basic_rom = is128 ? rom + machine48::kRomSize : rom;
  const uint8_t key_input[] = {0xFD, 0xCB, 0x02, 0x5E};
  const uint8_t editor_key_wait[] = {0xCB, 0x6E, 0x28, 0xFC};
  const uint8_t ld_bytes[] = {0x14, 0x08, 0x15, 0xF3};
  const uint8_t main4[] = {0x76, 0xFD, 0xCB, 0x01, 0xAE};
  if (std::memcmp(basic_rom + kKeyInput, key_input, sizeof key_input) != 0 ||
      (is128 && std::memcmp(rom + kEditorKeyWait, editor_key_wait, sizeof editor_key_wait) != 0)) {
    result.stop = Stop::kNoKeyWait;
    return result;
  }
  Moment moment;
  moment.rom_ld_bytes = std::memcmp(basic_rom + kLdBytes, ld_bytes, sizeof ld_bytes) == 0;
  moment.rom_main4 = std::memcmp(basic_rom + kMain4, main4, sizeof main4) == 0;
  const bool trap = options.trap && moment.rom_ld_bytes;

  Machine machine(options.model, rom);
  machine.SetEar(&deck);
  // The 48K's KEY-INPUT, or the 128's menu.
  while (is128 ? !EditorKeyWait(machine, machine.pc()) : machine.pc() != kKeyInput) {
    if (machine.time() >= kStartLimit) {
      result.stop = Stop::kNoKeyWait;
      return result;
    }
    machine.Step();
  }
  if (!is128) {
    // LOAD "" in keyword mode: J, then SYMBOL SHIFT and P twice, then ENTER,
    // with PLAY pressed as ENTER goes down.
    Type(&machine, {machine48::kKeyJ});
    Type(&machine, {machine48::kKeySymbolShift, machine48::kKeyP});
    Type(&machine, {machine48::kKeySymbolShift, machine48::kKeyP});
  }
  // On the 128, ENTER at the menu takes its first item, the Tape Loader:
  // LOAD "" in 128 BASIC.
  machine.Press(machine48::kKeyEnter);
  deck.Start(machine.time());
  RunFor(&machine, KeyDown(machine));
  machine.ReleaseAll();

  result.limit = machine.time() + deck.length() + options.extra_tstates;
  if (options.max_tstates != 0 && result.limit > options.max_tstates) {
    result.limit = options.max_tstates;
  }
  const int last = deck.data_blocks() - 1;
  uint64_t next_progress = machine.time();
  uint16_t last_pc = machine.pc();
  // The machine at the last call of the loader that took nothing at once.
  MachineState loader_call;
  for (;;) {
    const uint64_t now = machine.time();
    if (now >= result.limit) {
      result.stop = Stop::kTimeUp;
      break;
    }
    if (options.progress != nullptr && now >= next_progress) {
      options.progress->Show(deck.blocks_read(), deck.data_blocks(), now);
      next_progress = now + kTStatesPerSecond;
    }
    deck.Advance(now);
    const uint16_t pc = machine.pc();
    // The 128's ROM 0 has other code at the 48K ROM's addresses.
    const bool rom1 = machine.basic_rom_paged();
    const bool at_ld_bytes = pc == kLdBytes && rom1;
    if (at_ld_bytes && trap && TrapLdBytes(&machine, &deck)) continue;
    if (at_ld_bytes) {
      loader_call.Take(machine);
      moment.in_loader = true;
      const uint16_t caller = Peek16(machine, loader_call.registers.sp);
      moment.typed_load = (Peek16(machine, basic::kPpc) & 0x8000) != 0 &&
                          (caller < machine48::kRomSize ||
                           (is128 && caller >= kPagingRoutines && caller < kPagingRoutinesEnd));
    } else if (pc < kLdBytes || pc >= kLdBytesEnd || !rom1) {
      moment.in_loader = false;
    }
    // The tape is quiet once it has played out, or stopped at a block of its
    // own with no loader listening to start it again: nothing more comes.
    // Each held from the edge that brought it, whenever the run looks.
    moment.quiet = deck.quiet();
    const uint64_t quiet_for = now > deck.quiet_since() ? now - deck.quiet_since() : 0;
    moment.quiet_for = moment.quiet ? quiet_for : 0;
    moment.ended = deck.ended();
    moment.ended_for = moment.ended ? quiet_for : 0;
    moment.pc = pc;
    moment.basic_rom = rom1;
    moment.editor_key_wait = EditorKeyWait(machine, pc);
    moment.editor_report_wait = moment.editor_key_wait && pc == kEditorReportWait;
    moment.paging_routine = is128 && pc >= kPagingRoutines && pc < kPagingRoutinesEnd;
    moment.interrupt_due = machine.InterruptDue();
    moment.err_nr = machine.Peek(basic::kErrNr);
    moment.last_block_read = deck.read(last);
    if (IsErrorReport(moment)) {
      result.report = moment.err_nr;
      result.report_line = Peek16(machine, basic::kPpc);
      result.report_statement = machine.Peek(basic::kSubppc);
    }
    if (StopAt(moment, &result.stop)) break;
    last_pc = pc;
    if (options.accelerate && machine48::IsEdgeLoopHead(machine.Peek(pc)) &&
        SkipLoop(&machine, &deck, moment, result.limit)) {
      continue;
    }
    machine.Step();
    if (!options.accelerate) continue;
    Seen seen;
    seen.next_edge = deck.next_edge();
    seen.horizon = result.limit;
    if (options.progress != nullptr) seen.horizon = std::min(seen.horizon, next_progress);
    if (!moment.quiet) seen.horizon = std::min(seen.horizon, deck.next_edge());
    if (moment.quiet && moment.quiet_for < kSettle) {
      seen.horizon = std::min(seen.horizon, deck.quiet_since() + kSettle);
    }
    if (moment.ended && moment.ended_for < kSettle) {
      seen.horizon = std::min(seen.horizon, deck.quiet_since() + kSettle);
    }
    seen.quiet = moment.quiet;
    seen.ended = moment.ended;
    seen.in_loader = moment.in_loader;
    seen.is128 = is128;
    StepWhilePlain(&machine, deck, seen, &last_pc);
  }

  // A tape wait leaves the machine as it stood when it called the loader.
  MachineState at_stop;
  const MachineState* state = &loader_call;
  if (result.stop != Stop::kTapeWait) {
    at_stop.Take(machine);
    state = &at_stop;
  }
  result.registers = state->registers;
  result.ram = state->ram;
  result.border = state->border;
  result.port_7ffd = state->port_7ffd;
  result.paged = machine.paging_written();
  result.ay = state->ay;
  result.ay_selected = state->ay_selected;
  result.frame_tstates = static_cast<uint32_t>(state->time % machine.frame_tstates());
  result.tstates = state->time;
  result.blocks_read = deck.blocks_read();
  result.blocks_played = deck.blocks_played();
  for (int n = 0; n < deck.data_blocks(); ++n) {
    if (!deck.read(n)) result.unread.push_back(n + 1);
  }
  if (result.stop == Stop::kReset) result.reset_from = last_pc;
  return result;
}

bool WriteSnapshot(const Result& result, std::vector<uint8_t>* z80, std::string* error) {
  if (result.model == Model::k128) {
    machine48::Snapshot128 snapshot;
    snapshot.registers = result.registers;
    snapshot.banks = result.ram.data();
    snapshot.border = result.border;
    snapshot.frame_tstates = result.frame_tstates;
    snapshot.port_7ffd = result.port_7ffd;
    snapshot.ay = result.ay;
    snapshot.ay_selected = result.ay_selected;
    return machine48::WriteZ80(snapshot, z80, error);
  }
  machine48::Snapshot48 snapshot;
  snapshot.registers = result.registers;
  snapshot.ram = result.ram.data();
  snapshot.border = result.border;
  snapshot.frame_tstates = result.frame_tstates;
  return machine48::WriteZ80(snapshot, z80, error);
}

}  // namespace tapesnap
