#include "tapesnap/session.h"

#include <cstring>

#include "machine48/tape_deck.h"

namespace tapesnap {
namespace {

using machine48::kFrameTStates;
using machine48::kTStatesPerSecond;
using machine48::Machine;
using machine48::TapeDeck;

// The ROM's first key wait comes after its memory test: about 1.3 s.
constexpr uint64_t kStartLimit = uint64_t{5} * kTStatesPerSecond;
// A key held for 5 frames is taken once (the ROM repeats after 35) and a
// key up for 10 is free again (the ROM forgets a key after 5).
constexpr uint64_t kKeyDown = 5 * kFrameTStates;
constexpr uint64_t kKeyUp = 10 * kFrameTStates;
// Once the tape is quiet, the time a program has to reach RAM or BASIC's
// key wait before any interrupt stops it.
constexpr uint64_t kSettle = uint64_t{2} * kTStatesPerSecond;

// T-states from the last data edge to SA/LD-RET: the ROM's sampling loop
// sees the edge, then ends the byte and the block.
constexpr uint64_t kAfterLastEdge = 210;

void RunFor(Machine* machine, uint64_t tstates) {
  const uint64_t end = machine->time() + tstates;
  while (machine->time() < end) machine->Step();
}

// LD-BYTES done at once, for a block that the routine would load whole and
// right: the flag matches, its length is the one asked for and the checksum
// holds. The registers are those the routine leaves at its end on the way
// to SA/LD-RET. False (and nothing done) for anything else, which then
// plays through the routine itself.
bool TrapLdBytes(Machine* machine, TapeDeck* deck) {
  const machine48::RomBlock block = deck->NextRomBlock(machine->time());
  if (block.bytes == nullptr) return false;
  machine48::Registers r = machine->registers();
  const uint8_t flag = static_cast<uint8_t>(r.af >> 8);
  const bool load = (r.af & 0x01) != 0;
  if (!load || block.length != std::size_t{r.de} + 2 || block.bytes[0] != flag) return false;
  uint8_t parity = 0;
  for (std::size_t i = 0; i < block.length; ++i)
    parity = static_cast<uint8_t>(parity ^ block.bytes[i]);
  if (parity != 0) return false;
  for (uint16_t i = 0; i < r.de; ++i) {
    machine->Poke(static_cast<uint16_t>(r.ix + i), block.bytes[1 + i]);
  }
  r.ix = static_cast<uint16_t>(r.ix + r.de);
  r.de = 0;
  // LD A,H; CP 01 with the checksum's H at 0: A 0, carry set for success.
  r.af = 0x0093;
  // H the checksum (0), L the last byte read; B as LD-8-BITS sets it for a
  // byte's last bit.
  r.hl = block.bytes[block.length - 1];
  const uint64_t last_edge = deck->TakeRomBlock(machine->time());
  // The level once the edge that ends the last pulse has come.
  const bool level = !deck->level();
  // C: the level last seen in bit 5, complemented with every edge from
  // the flag byte's, whose bit 7 the flag test cleared. AF': that C and the
  // flags of the flag test (Z, P/V, load), swapped out for good after it.
  const uint8_t c = level ? 0x7E : 0x01;
  r.bc = static_cast<uint16_t>(0xB000 | c);
  r.af_ = static_cast<uint16_t>(c << 8 | 0x45 | (c & 0x28));
  const uint64_t done = last_edge + kAfterLastEdge;
  if (done > machine->time()) machine->Idle(done - machine->time());
  r.iff1 = 0;
  r.iff2 = 0;
  r.pc = kSaLdRet;  // the RET of LD-BYTES, to the address it pushed first
  machine->SetRegisters(r);
  return true;
}

void Type(Machine* machine, std::initializer_list<machine48::Key> keys) {
  for (machine48::Key key : keys) machine->Press(key);
  RunFor(machine, kKeyDown);
  machine->ReleaseAll();
  RunFor(machine, kKeyUp);
}

}  // namespace

Result LoadTape(const uint8_t* rom, const uint8_t* tape, std::size_t length, const char* name,
                const Options& options) {
  Result result;
  TapeDeck deck;
  if (!deck.Load(tape, length, name, &result.tape_error)) return result;
  result.blocks = deck.data_blocks();

  // KEY-INPUT opens with BIT 3,(IY+2), LD-BYTES with INC D; EX AF,AF';
  // DEC D; DI, in every 48K BASIC ROM: without the first, no BASIC waits;
  // without the second, no block is taken at once.
  const uint8_t key_input[] = {0xFD, 0xCB, 0x02, 0x5E};
  const uint8_t ld_bytes[] = {0x14, 0x08, 0x15, 0xF3};
  if (std::memcmp(rom + kKeyInput, key_input, sizeof key_input) != 0) {
    result.stop = Stop::kNoKeyWait;
    return result;
  }
  const bool trap = options.trap && std::memcmp(rom + kLdBytes, ld_bytes, sizeof ld_bytes) == 0;

  Machine machine(rom);
  machine.SetEar(&deck);
  while (machine.pc() != kKeyInput) {
    if (machine.time() >= kStartLimit) {
      result.stop = Stop::kNoKeyWait;
      return result;
    }
    machine.Step();
  }
  // LOAD "" in keyword mode: J, then SYMBOL SHIFT and P twice, then ENTER,
  // with PLAY pressed as ENTER goes down.
  Type(&machine, {machine48::kKeyJ});
  Type(&machine, {machine48::kKeySymbolShift, machine48::kKeyP});
  Type(&machine, {machine48::kKeySymbolShift, machine48::kKeyP});
  machine.Press(machine48::kKeyEnter);
  deck.Start(machine.time());
  RunFor(&machine, kKeyDown);
  machine.ReleaseAll();

  result.limit = machine.time() + deck.length() + options.extra_tstates;
  if (options.max_tstates != 0 && result.limit > options.max_tstates) {
    result.limit = options.max_tstates;
  }
  const int last = deck.data_blocks() - 1;
  uint64_t next_progress = machine.time();
  uint64_t quiet_since = 0;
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
    if (pc == kLdBytes && trap && TrapLdBytes(&machine, &deck)) continue;
    // The tape is quiet once it has played out, or stopped at a block of its
    // own with no loader listening to start it again: nothing more comes.
    const bool quiet = deck.quiet();
    if (!quiet) {
      quiet_since = 0;
    } else if (quiet_since == 0) {
      quiet_since = now;
    }
    const bool after_tape = deck.read(last) || quiet;
    if (after_tape && pc == kKeyInput) {
      result.stop = Stop::kKeyWait;
      break;
    }
    // The game runs on its own where an interrupt finds it in RAM: one that
    // comes while the ROM runs (BASIC between its statements, LOAD on its
    // way back) is not yet the program's. A program that, the tape quiet,
    // has neither gone to RAM nor ended in BASIC a little later (one waiting
    // in PAUSE, with blocks left that it never asked for) ends the run at any
    // interrupt.
    const bool settled = quiet_since != 0 && now - quiet_since >= kSettle;
    if (after_tape && (pc >= machine48::kRomSize || settled) && machine.InterruptDue()) {
      result.stop = Stop::kInterrupt;
      break;
    }
    machine.Step();
  }

  result.registers = machine.registers();
  result.ram.assign(machine.memory() + machine48::kRomSize, machine.memory() + 65536);
  result.border = static_cast<uint8_t>(machine.ula_out() & 0x07);
  result.frame_tstates = static_cast<uint32_t>(machine.time() % kFrameTStates);
  result.blocks_read = deck.blocks_read();
  for (int n = 0; n < deck.data_blocks(); ++n) {
    if (!deck.read(n)) result.unread.push_back(n + 1);
  }
  result.tstates = machine.time();
  return result;
}

}  // namespace tapesnap
