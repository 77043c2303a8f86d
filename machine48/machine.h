// The 48K Spectrum, and the 128 beside it: the Z80 (libz80ex), 64 KB of
// memory with the ROM read-only, the ULA's memory contention, its port 0xFE
// (keyboard rows, the EAR input, the border) and the frame interrupt; on the
// 128 the two ROMs and eight RAM banks paged through port 0x7FFD, and the
// AY's registers (kept, never sounded). Nothing here knows tapes: the EAR
// input comes from whatever the owner plugs in.
#ifndef ZX_MACHINE48_MACHINE_H
#define ZX_MACHINE48_MACHINE_H

#include <array>
#include <cstddef>
#include <cstdint>

struct _z80_cpu_context;

namespace machine48 {

constexpr std::size_t kRomSize = 16384;
constexpr uint32_t kFrameTStates = 69888;  // 312 lines of 224 T-states
constexpr uint32_t kInterruptLength = 32;  // T-states the ULA holds /INT low
constexpr uint32_t kTStatesPerSecond = 3500000;

// The 128 (libspectrum's and Fuse's 128K timings): 311 lines of 228
// T-states, the ULA holding /INT for 36, the first contended cycle at 14361
// and the top-left pixel's fetch a T-state after it; the CPU at 3.5469 MHz.
constexpr std::size_t kRom128Size = 32768;  // ROM 0 (the 128 editor), then ROM 1 (48 BASIC)
constexpr uint32_t kFrameTStates128 = 70908;
constexpr uint32_t kInterruptLength128 = 36;
constexpr uint32_t kTStatesPerSecond128 = 3546900;
constexpr std::size_t kBankSize = 16384;
constexpr int kBanks = 8;
// Port 0x7FFD's bits: the bank at 0xC000 (0-2), the screen shown (bank 7
// for 1, bank 5 for 0), the ROM at 0000 (1 for 48 BASIC), the lock that
// keeps the port as it is until the next reset.
constexpr uint8_t kPageBankMask = 0x07;
constexpr uint8_t kPageScreen = 0x08;
constexpr uint8_t kPageRom = 0x10;
constexpr uint8_t kPageLock = 0x20;
constexpr int kAyRegisters = 16;

enum class Model : uint8_t { k48, k128 };

// The ULA's contention delay for a cycle in 0x4000-0x7FFF that starts
// `frame_t` T-states after the interrupt. Table: the 48K ULA as measured on
// real machines (the World of Spectrum "Contended memory" notes and Fuse's
// 48K timings): the first contended cycle at 14335, then on each of the 192
// screen lines 128 contended T-states out of 224, the delay running 6, 5, 4,
// 3, 2, 1, 0, 0 over each 8 of them.
//
// The machine contends every cycle of every instruction, as Fuse's 48K
// does: the memory and port cycles libz80ex reports, and the internal
// cycles in which the CPU holds an address on the bus with no memory
// request (the extra T-states of INC (HL), PUSH, JR taken, LDIR...), each
// T-state of those waiting on its own. The patterns are the "Contended
// memory" table of the World of Spectrum / Sinclair Wiki notes, written
// there as address:T-states runs, e.g. INC (HL) as pc:4,hl:3,hl:1,hl(w):3
// and JR taken as pc:4,pc+1:3,pc+1:1 x 5; the table in machine.cpp keeps
// them per opcode. A port cycle takes one of four patterns, as the ULA
// takes part (bit 0 reset) and as the high byte put on the bus lies in
// 0x40-0x7F: C:1,C:3 / N:1,C:3 for the ULA's ports, C:1,C:1,C:1,C:1 / N:4
// for the others.
//
// The 128 contends the same way at its own timing (the first contended
// cycle at 14361, lines of 228), in whichever banks 1, 3, 5 and 7 are paged
// in: 0x4000-0x7FFF always (bank 5), 0xC000-0xFFFF when an odd bank is
// there; a port's high byte is contended as the memory it names is. Port
// 0x7FFD itself is an ordinary port with bit 0 set: C:1,C:1,C:1,C:1.
int ContentionDelay(uint32_t frame_t, Model model = Model::k48);
// The same as a table, by T-state from the frame's start to kDelayTStates.
constexpr uint32_t kDelayTStates = kFrameTStates128 + 64;
const uint8_t* ContentionDelays(Model model);

// What a read of a port that no device answers returns at `frame_t`: the
// byte the ULA fetches for the screen then, from `screen` (the bank shown,
// its bitmap and attributes at its start), or 0xFF (the idle bus) outside
// its fetches. Fuse's 48K timing (after Ramsoft's "Floating bus technical
// guide"): on each screen line the fetches of two bitmap and two attribute
// bytes take 4 of every 8 T-states, bitmap, attribute, bitmap, attribute,
// the line's first bitmap byte at 14338 + 224 * line; on the 128 at
// 14364 + 228 * line.
uint8_t FloatingBus(uint32_t frame_t, const uint8_t* screen, Model model = Model::k48);

// The internal cycles of one opcode (machine.cpp).
struct CyclePlan;

// The source of the EAR bit of port 0xFE.
class EarInput {
 public:
  virtual ~EarInput() = default;
  // The level at `time` (T-states since reset); time never goes back.
  virtual bool Level(uint64_t time) = 0;
  // Reads whose level is known, none at an edge or past it: at
  // `at[0..count)`, or those made again `times` times, each time `every`
  // T-states later.
  virtual void Known(const uint64_t* at, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) Level(at[k]);
  }
  virtual void Repeated(const uint64_t* at, std::size_t count, uint64_t every, uint64_t times) {
    for (uint64_t n = 1; n <= times; ++n) {
      for (std::size_t k = 0; k < count; ++k) Level(at[k] + n * every);
    }
  }
};

// The registers as a snapshot holds them.
struct Registers {
  uint16_t af, bc, de, hl, af_, bc_, de_, hl_, ix, iy, sp, pc;
  uint8_t i, r, im, iff1, iff2;
  bool halted;
};

// A key of the keyboard: its half-row (the address line A8+row that selects
// it) and its bit in the byte the port returns.
struct Key {
  uint8_t row;
  uint8_t bit;
};
constexpr Key kKeyCapsShift{0, 0};
constexpr Key kKeyEnter{6, 0};
constexpr Key kKeyJ{6, 3};
constexpr Key kKeyP{5, 0};
constexpr Key kKeySymbolShift{7, 1};

// A model's frame: its length, the interrupt's, where contention runs and
// the delay of each T-state (machine.cpp).
struct Timing;

class Machine {
 public:
  // `rom` is 16384 bytes, copied: a 48K.
  explicit Machine(const uint8_t* rom) : Machine(Model::k48, rom) {}
  // `rom` is kRomSize bytes for the 48K, kRom128Size for the 128 (ROM 0
  // then ROM 1), copied.
  Machine(Model model, const uint8_t* rom);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Power on: the CPU reset, the RAM cleared, every key up, time 0 (the
  // start of a frame); on the 128 port 0x7FFD at 0 (ROM 0, bank 0 at
  // 0xC000, the screen in bank 5, unlocked) and the AY's registers at 0.
  void Reset();

  Model model() const { return model_; }
  uint32_t frame_tstates() const { return frame_tstates_; }
  uint32_t interrupt_tstates() const { return interrupt_length_; }
  // The frame's contended span: its first contended T-state and the one
  // past the last line's contended T-states; outside it no cycle waits.
  uint32_t contended_from() const;
  uint32_t contended_to() const;
  // Whether a cycle at `address` is open to contention as the memory is
  // paged now.
  bool contended(uint16_t address) const { return contended_[address >> 14]; }

  // True when the CPU is at an instruction boundary where it accepts the
  // frame interrupt now: the ULA holds the line and the CPU takes it.
  bool InterruptDue() const { return frame_t_ < interrupt_length_ && InterruptsPossible(); }
  // Runs one instruction (its prefixes with it), or accepts the interrupt
  // when it is due. Returns true when that step was the interrupt.
  bool Step();

  uint64_t time() const { return time_; }
  // Lets `tstates` pass with no instruction run: what a routine done at
  // once would have taken. The interrupts they hold are lost, as they are
  // to a routine that runs with interrupts disabled.
  void Idle(uint64_t tstates) {
    time_ += tstates;
    frame_t_ = static_cast<uint32_t>((frame_t_ + tstates) % frame_tstates_);
  }
  uint16_t pc() const;
  Registers registers() const;
  void SetRegisters(const Registers& registers);
  // What an edge loop reads of the CPU (AF, BC, I, R, IFF1, whether it
  // waits in a HALT) and what it changes (AF, BC, R but its bit 7, which no
  // instruction changes, and PC), without the rest.
  struct LoopRegisters {
    uint16_t af, bc;
    uint8_t i, r, iff1;
    bool halted;
  };
  LoopRegisters loop_registers() const;
  void SetLoopRegisters(uint16_t af, uint16_t bc, uint8_t r, uint16_t pc);

  // The memory as the CPU sees it now.
  uint8_t Peek(uint16_t address) const { return read_[address >> 14][address & 0x3FFF]; }
  // The `length` bytes from `address` as the CPU sees them where they lie in
  // one 16K page; else null.
  const uint8_t* PeekRun(uint16_t address, uint16_t length) const {
    const uint32_t offset = address & 0x3FFFu;
    return offset + length <= 0x4000u ? read_[address >> 14] + offset : nullptr;
  }
  // Writes RAM; the ROM stays as it is.
  void Poke(uint16_t address, uint8_t value) { write_[address >> 14][address & 0x3FFF] = value; }
  // RAM bank `n` (0-7), kBankSize bytes. The 48K has banks 5, 2 and 0 at
  // 0x4000, 0x8000 and 0xC000, as the 128 at power on.
  const uint8_t* bank(int n) const { return ram_.data() + kBankSize * static_cast<std::size_t>(n); }
  // The last byte written to port 0x7FFD (0 on the 48K).
  uint8_t port_7ffd() const { return port_7ffd_; }
  // On the 48K: whether the program has written a port the 128 would take
  // for 0x7FFD (A15 and A1 reset) since power on; false on the 128.
  bool paging_written() const { return paging_written_; }
  // The ROM at 0000 is 48 BASIC's: always on the 48K, with ROM 1 paged on the 128.
  bool basic_rom_paged() const { return model_ == Model::k48 || (port_7ffd_ & kPageRom) != 0; }
  const std::array<uint8_t, kAyRegisters>& ay_registers() const { return ay_; }
  uint8_t ay_selected() const { return ay_selected_; }
  // The last byte written to port 0xFE (border, MIC, EAR out).
  uint8_t ula_out() const { return ula_out_; }

  void Press(Key key) {
    keys_[key.row] |= static_cast<uint8_t>(1u << key.bit);
    key_held_ = true;
  }
  void ReleaseAll() {
    keys_.fill(0);
    key_held_ = false;
  }
  // What a read of the ULA's port `port` (bit 0 reset) returns but for the
  // EAR bit (6), left reset: the keys of the half-rows its high byte selects.
  uint8_t UlaKeys(uint16_t port) const { return key_held_ ? HeldKeys(port) : 0xBF; }

  void SetEar(EarInput* ear) { ear_ = ear; }

 private:
  static uint8_t ReadMemory(_z80_cpu_context* cpu, uint16_t address, int m1, void* self);
  uint8_t FetchHaltOrIr(_z80_cpu_context* cpu, uint16_t address, uint8_t value);
  static void WriteMemory(_z80_cpu_context* cpu, uint16_t address, uint8_t value, void* self);
  static uint8_t ReadPort(_z80_cpu_context* cpu, uint16_t port, void* self);
  static void WritePort(_z80_cpu_context* cpu, uint16_t port, uint8_t value, void* self);
  static uint8_t ReadBus(_z80_cpu_context* cpu, void* self);

  // The step's clock: each bus cycle as libz80ex reports it, with the
  // internal cycles the step's pattern puts before it, and those after the
  // last one once libz80ex says how long the step ran uncontended.
  void MemoryCycle(uint16_t address, uint32_t length);
  void PortCycle(uint16_t port);
  void InternalBefore();
  void EndStep(uint32_t length);  // `length`: libz80ex's, without delays
  void Internal(uint16_t address, uint32_t count);
  void InternalIr(uint32_t count);  // IR on the bus
  uint16_t IrAddress() const;
  bool InterruptsPossible() const;  // not after EI, with IFF1 set
  bool Contended(uint16_t address) const { return contended_[address >> 14]; }
  // The 128's port writes: the paging, the AY's register select and data.
  void WritePort128(uint16_t port, uint8_t value);
  void MapPages();

  const Model model_;
  const Timing* const timing_;
  const uint32_t frame_tstates_;
  const uint32_t interrupt_length_;
  _z80_cpu_context* cpu_ = nullptr;
  std::array<uint8_t, kBankSize * kBanks> ram_{};
  std::array<uint8_t, kRom128Size> rom_{};
  std::array<uint8_t, kBankSize> rom_writes_{};  // where writes to the ROM go, never read
  // The 16 KB pages of the address space as the CPU reads, writes and
  // contends them.
  const uint8_t* read_[4] = {};
  uint8_t* write_[4] = {};
  bool contended_[4] = {};
  const uint8_t* screen_ = nullptr;  // the bank the ULA shows
  uint8_t port_7ffd_ = 0;
  bool paging_written_ = false;
  std::array<uint8_t, kAyRegisters> ay_{};
  uint8_t ay_selected_ = 0;
  uint8_t HeldKeys(uint16_t port) const;
  std::array<uint8_t, 8> keys_{};  // per half-row, a 1 for each key held
  bool key_held_ = false;
  EarInput* ear_ = nullptr;
  uint64_t time_ = 0;     // T-states since reset, up to the current step's start
  uint32_t frame_t_ = 0;  // the same within the frame
  uint8_t ula_out_ = 0;

  // Within a step.
  const CyclePlan* plan_ = nullptr;  // the opcode's internal cycles
  const CyclePlan* ops_ = nullptr;   // the plans by opcode, as the prefixes read so far have it
  uint32_t now_ = 0;                 // frame T-state reached, delays included
  uint32_t base_ = 0;                // T-states of the cycles so far, without delays
  uint32_t cycle_ = 0;               // bus cycles so far (the opcode fetch is the first)
  uint16_t last_ = 0;                // the address the last bus cycle contended
  uint16_t fetched_ir_ = 0;          // IR at the opcode fetch, for a plan that needs it
};

}  // namespace machine48

#endif
