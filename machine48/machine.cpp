#include "machine48/machine.h"

#include <z80ex/z80ex.h>

#include <cstring>

namespace machine48 {
namespace {

constexpr uint32_t kScreenLines = 192;
constexpr uint32_t kContendedPerLine = 128;
constexpr uint8_t kDelayPattern[8] = {6, 5, 4, 3, 2, 1, 0, 0};

}  // namespace

struct Timing {
  uint32_t frame;             // T-states
  uint32_t line;              // T-states of a line
  uint32_t first_contended;   // the first contended T-state, on the screen's first line
  uint32_t contended_end;     // past the last contended T-state of the frame
  uint32_t interrupt_length;  // T-states the ULA holds /INT low
  // The delays of one frame and the start of the next, for a step that
  // runs over the frame's end.
  uint8_t delay[kDelayTStates];

  Timing(uint32_t frame_tstates, uint32_t line_tstates, uint32_t first, uint32_t interrupt)
      : frame(frame_tstates),
        line(line_tstates),
        first_contended(first),
        contended_end(first + (kScreenLines - 1) * line_tstates + kContendedPerLine),
        interrupt_length(interrupt) {
    std::memset(delay, 0, sizeof delay);
    for (uint32_t t = first; t < first + kScreenLines * line; ++t) {
      const uint32_t in_line = (t - first) % line;
      if (in_line < kContendedPerLine) delay[t] = kDelayPattern[in_line % 8];
    }
  }
};

namespace {

const Timing kTiming48(kFrameTStates, 224, 14335, kInterruptLength);
const Timing kTiming128(kFrameTStates128, 228, 14361, kInterruptLength128);

const Timing& TimingOf(Model model) { return model == Model::k128 ? kTiming128 : kTiming48; }

// The T-states the interrupt acknowledge takes before it pushes PC: an
// opcode fetch longer than usual, never contended.
constexpr uint32_t kAcknowledgeTStates = 7;
// Bus cycles a libz80ex step makes at most: the opcode fetch and four more
// (LD (nn),HL, EX (SP),HL, CALL, the DD CB form, the IM 2 interrupt); room
// for 8, so that a cycle's count masked to 3 bits indexes a plan.
constexpr std::size_t kMaxCycles = 8;

}  // namespace

// The internal cycles of one libz80ex step (an opcode, or the rest of an
// instruction after its prefix), where they fall between the bus cycles
// libz80ex reports. Cycle 0 is the opcode fetch. The T-states before cycle
// 1 hold IR on the bus; those before a later cycle, and those after the
// last one, the address of the cycle just done (PC of an operand, HL, DE,
// SP, the port of OTIR), unless `ir_after`. How many come after the last
// cycle libz80ex tells by the length of the step, so that one plan serves
// a jump taken or not, a block instruction repeating or ending.
//
// From the "Contended memory" table of the World of Spectrum / Sinclair
// Wiki notes (the patterns of Fuse's 48K):
//   INC rr, DEC rr, LD SP,HL        pc:4, ir:1 x 2
//   ADD HL,rr; ADC/SBC HL,rr        pc:4, ir:1 x 7 (after ED: pc:4, pc+1:4, ...)
//   LD A,I, LD A,R, LD I,A, LD R,A  pc:4, pc+1:4, ir:1
//   INC (HL), DEC (HL)              pc:4, hl:3, hl:1, hl(w):3
//   PUSH rr, RST n                  pc:4, ir:1, sp-1:3, sp-2:3
//   RET cc                          pc:4, ir:1 [, sp:3, sp+1:3]
//   CALL nn, CALL cc,nn taken       pc:4, pc+1:3, pc+2:3, pc+2:1, sp-1:3, sp-2:3
//   JR e, JR cc,e taken             pc:4, pc+1:3, pc+1:1 x 5
//   DJNZ e                          pc:4, ir:1, pc+1:3 [, pc+1:1 x 5]
//   EX (SP),HL                      pc:4, sp:3, sp+1:3, sp+1:1, sp+1(w):3, sp(w):3, sp(w):1 x 2
//   RLC (HL) ... SET b,(HL)         pc:4, pc+1:4, hl:3, hl:1, hl(w):3
//   BIT b,(HL)                      pc:4, pc+1:4, hl:3, hl:1
//   RRD, RLD                        pc:4, pc+1:4, hl:3, hl:1 x 4, hl(w):3
//   LDI, LDIR                       pc:4, pc+1:4, hl:3, de:3, de:1 x 2 [, de:1 x 5]
//   CPI, CPIR                       pc:4, pc+1:4, hl:3, hl:1 x 5 [, hl:1 x 5]
//   INI, INIR                       pc:4, pc+1:4, ir:1, IO, hl(w):3 [, hl:1 x 5]
//   OUTI, OTIR                      pc:4, pc+1:4, ir:1, hl:3, IO [, bc:1 x 5]
//   LD r,(IX+d), LD (IX+d),r, ALU   pc:4, pc+1:4, pc+2:3, pc+2:1 x 5, ii+d:3
//   LD (IX+d),n                     pc:4, pc+1:4, pc+2:3, pc+3:3, pc+3:1 x 2, ii+d(w):3
//   INC (IX+d), DEC (IX+d)          pc:4, pc+1:4, pc+2:3, pc+2:1 x 5, ii+d:3, ii+d:1, ii+d(w):3
//   DD CB d op (RLC..SET (IX+d))    pc:4, pc+1:4, pc+2:3, pc+3:3, pc+3:1 x 2, ii+d:3, ii+d:1
//                                   [, ii+d(w):3]
// and every other cycle a plain opcode fetch (4) or memory cycle (3).
enum OpTable : uint8_t { kBaseOps, kCbOps, kEdOps, kIndexOps };

struct CyclePlan {
  uint8_t before[kMaxCycles] = {};  // internal T-states before each bus cycle
  bool ir_after = false;            // those after the last cycle hold IR
  bool ir_as_fetched = false;       // ... as it was before the step (LD I,A sets I)
  // EX (SP),rr: libz80ex writes (SP) before (SP+1), the CPU the other way
  // round; the writes are contended as the CPU makes them.
  bool swapped_writes = false;
  // Where the next step's opcode is looked up: a prefix leads to its own
  // table, anything else back to the unprefixed one.
  OpTable next = kBaseOps;
};

namespace {

struct CyclePlans {
  CyclePlan ops[4][256];  // by OpTable, then opcode
  CyclePlan interrupt;    // the pushes (and the IM 2 vector reads) only
  CyclePlans();
};

CyclePlans::CyclePlans() {
  CyclePlan* const base = ops[kBaseOps];
  CyclePlan* const cb = ops[kCbOps];
  CyclePlan* const ed = ops[kEdOps];
  CyclePlan* const index = ops[kIndexOps];  // after DD or FD
  for (int op = 0; op < 256; ++op) {
    const int x = op >> 6;
    const int y = (op >> 3) & 7;
    const int z = op & 7;
    CyclePlan& p = base[op];
    if (x == 0) {
      if (z == 0 && y == 2) p.before[1] = 1;                      // DJNZ
      if ((z == 1 && (y & 1) != 0) || z == 3) p.ir_after = true;  // ADD HL,rr; INC/DEC rr
      if ((z == 4 || z == 5) && y == 6) p.before[2] = 1;          // INC/DEC (HL)
    } else if (x == 3) {
      if (z == 0) {  // RET cc
        p.before[1] = 1;
        p.ir_after = true;
      }
      if (op == 0xF9) p.ir_after = true;  // LD SP,HL
      if (op == 0xE3) {                   // EX (SP),HL
        p.before[3] = 1;
        p.swapped_writes = true;
      }
      if (z == 4 || op == 0xCD) p.before[3] = 1;                // CALL
      if ((z == 5 && (y & 1) == 0) || z == 7) p.before[1] = 1;  // PUSH, RST
    }

    if (z == 6 && x != 1) cb[op].before[2] = 1;  // RLC..SET (HL); BIT has it after

    CyclePlan& e = ed[op];
    if (x == 1) {
      if (z == 2 || (z == 7 && y < 4)) e.ir_after = true;  // ADC/SBC HL,rr; LD A,I...
      if (op == 0x47) e.ir_as_fetched = true;
      if (z == 7 && (y == 4 || y == 5)) e.before[2] = 4;  // RRD, RLD
    } else if (x == 2 && y >= 4 && z >= 2 && z <= 3) {
      e.before[1] = 1;  // INI..., OUTI...
    }

    CyclePlan& i = index[op];
    i = base[op];
    const bool ld_from = x == 1 && z == 6 && y != 6;  // LD r,(IX+d)
    const bool ld_to = x == 1 && y == 6 && z != 6;    // LD (IX+d),r
    const bool alu = x == 2 && z == 6;                // ADD A,(IX+d)...
    if (ld_from || ld_to || alu) i = CyclePlan{{0, 0, 5}};
    if (op == 0x34 || op == 0x35) i = CyclePlan{{0, 0, 5, 1}};  // INC/DEC (IX+d)
    if (op == 0x36) i = CyclePlan{{0, 0, 0, 2}};                // LD (IX+d),n
  }
  // The prefixes. DD CB d op and FD CB d op: d and op are read in the step
  // of the CB, whatever op is.
  base[0xCB].next = kCbOps;
  base[0xED].next = index[0xED].next = kEdOps;
  base[0xDD].next = base[0xFD].next = index[0xDD].next = index[0xFD].next = kIndexOps;
  index[0xCB] = CyclePlan{{0, 0, 0, 2, 1}};
}

const CyclePlans kPlans;

}  // namespace

int ContentionDelay(uint32_t frame_t, Model model) {
  const Timing& timing = TimingOf(model);
  return frame_t < sizeof timing.delay ? timing.delay[frame_t] : 0;
}

const uint8_t* ContentionDelays(Model model) { return TimingOf(model).delay; }

uint8_t FloatingBus(uint32_t frame_t, const uint8_t* screen, Model model) {
  const Timing& timing = TimingOf(model);
  // 2 T-states before line 0's first bitmap byte: a T-state after the
  // first contended one.
  const uint32_t first_fetch_line = timing.first_contended + 1;
  constexpr uint32_t kFetchTStates = 128;  // the fetches of a line's 32 columns
  if (frame_t < first_fetch_line) return 0xFF;
  const uint32_t line = (frame_t - first_fetch_line) / timing.line;
  const uint32_t in_line = (frame_t - first_fetch_line) % timing.line;
  if (line >= kScreenLines || in_line >= kFetchTStates) return 0xFF;
  // Of each 8 T-states: idle, idle, bitmap, attribute, bitmap, attribute,
  // idle, idle; two columns.
  const uint32_t phase = in_line % 8;
  if (phase < 2 || phase > 5) return 0xFF;
  const uint32_t column = in_line / 8 * 2 + (phase >= 4 ? 1 : 0);
  if (phase % 2 == 0) {
    return screen[((line & 0xC0) << 5) | ((line & 0x07) << 8) | ((line & 0x38) << 2) | column];
  }
  return screen[0x1800 + line / 8 * 32 + column];
}

Machine::Machine(Model model, const uint8_t* rom)
    : model_(model),
      timing_(&TimingOf(model)),
      frame_tstates_(timing_->frame),
      interrupt_length_(timing_->interrupt_length) {
  std::memcpy(rom_.data(), rom, model == Model::k128 ? kRom128Size : kRomSize);
  cpu_ = z80ex_create(ReadMemory, this, WriteMemory, this, ReadPort, this, WritePort, this, ReadBus,
                      this);
  Reset();
}

Machine::~Machine() { z80ex_destroy(cpu_); }

void Machine::Reset() {
  z80ex_reset(cpu_);
  ram_.fill(0);
  port_7ffd_ = 0;
  paging_written_ = false;
  ay_.fill(0);
  ay_selected_ = 0;
  MapPages();
  ReleaseAll();
  time_ = 0;
  frame_t_ = 0;
  ula_out_ = 0;
  ops_ = kPlans.ops[kBaseOps];
  plan_ = &ops_[0];
}

// The 48K's map is the 128's at power on, with its one ROM: banks 5, 2 and
// 0, bank 5 contended.
void Machine::MapPages() {
  const uint8_t page = port_7ffd_;
  const int rom = (page & kPageRom) != 0 ? 1 : 0;
  const int banks[4] = {-1, 5, 2, page & kPageBankMask};
  read_[0] = rom_.data() + kBankSize * static_cast<std::size_t>(rom);
  write_[0] = rom_writes_.data();
  contended_[0] = false;
  for (int p = 1; p < 4; ++p) {
    uint8_t* bank = ram_.data() + kBankSize * static_cast<std::size_t>(banks[p]);
    read_[p] = bank;
    write_[p] = bank;
    // On the 48K only 0x4000-0x7FFF; on the 128 the odd banks.
    contended_[p] = model_ == Model::k128 ? (banks[p] & 1) != 0 : p == 1;
  }
  screen_ = bank((page & kPageScreen) != 0 ? 7 : 5);
}

uint32_t Machine::contended_from() const { return timing_->first_contended; }
uint32_t Machine::contended_to() const { return timing_->contended_end; }

uint16_t Machine::pc() const { return z80ex_get_reg(cpu_, regPC); }

bool Machine::InterruptsPossible() const { return z80ex_int_possible(cpu_) != 0; }

bool Machine::Step() {
  if (InterruptDue()) {
    now_ = frame_t_ + kAcknowledgeTStates;
    base_ = kAcknowledgeTStates;
    cycle_ = 1;
    plan_ = &kPlans.interrupt;
    const int t = z80ex_int(cpu_);
    if (t > 0) {
      EndStep(static_cast<uint32_t>(t));
      return true;
    }
  }
  // The prefixes of an instruction and the opcode they lead to, each a
  // step of libz80ex's.
  do {
    now_ = frame_t_;
    base_ = 0;
    cycle_ = 0;
    EndStep(static_cast<uint32_t>(z80ex_step(cpu_)));
  } while (ops_ != kPlans.ops[kBaseOps]);
  return false;
}

void Machine::EndStep(uint32_t length) {
  // The internal cycles after the last bus cycle.
  if (length > base_) {
    if (plan_->ir_as_fetched) {
      Internal(fetched_ir_, length - base_);
    } else if (plan_->ir_after) {
      InternalIr(length - base_);
    } else {
      Internal(last_, length - base_);
    }
  }
  ops_ = kPlans.ops[plan_->next];
  time_ += now_ - frame_t_;
  frame_t_ = now_ >= frame_tstates_ ? now_ - frame_tstates_ : now_;
}

uint16_t Machine::IrAddress() const {
  return static_cast<uint16_t>(z80ex_get_reg(cpu_, regI) << 8);
}

// Outside the screen's lines nothing is contended: IR is looked up only
// where a delay can fall (each T-state of the run waits 6 at most).
void Machine::InternalIr(uint32_t count) {
  if (now_ >= timing_->contended_end || now_ + 7 * count <= timing_->first_contended) {
    now_ += count;
    base_ += count;
    return;
  }
  Internal(IrAddress(), count);
}

void Machine::Internal(uint16_t address, uint32_t count) {
  base_ += count;
  if (!Contended(address)) {
    now_ += count;
    return;
  }
  const uint8_t* delay = timing_->delay;
  for (uint32_t i = 0; i < count; ++i) now_ += delay[now_] + 1u;
}

inline void Machine::InternalBefore() {
  const uint8_t count = plan_->before[cycle_ & (kMaxCycles - 1)];
  if (count == 0) return;
  if (cycle_ == 1) {
    InternalIr(count);
  } else {
    Internal(last_, count);
  }
}

inline void Machine::MemoryCycle(uint16_t address, uint32_t length) {
  InternalBefore();
  if (Contended(address)) now_ += timing_->delay[now_];
  now_ += length;
  base_ += length;
  last_ = address;
  ++cycle_;
}

// Up to the moment the data is on the bus, 3 T-states into the cycle and
// its delays; the caller adds the cycle's last T-state. The high byte of a
// port in 0x40-0x7F contends the first T-state as memory there would; the
// ULA (bit 0 reset) then holds the cycle as for memory, and a port it does
// not answer in 0x40-0x7F is contended at each of its T-states.
void Machine::PortCycle(uint16_t port) {
  InternalBefore();
  const uint8_t* delay = timing_->delay;
  const bool high = Contended(port);
  if (high) now_ += delay[now_];
  now_ += 1;
  if ((port & 1) == 0) {
    now_ += delay[now_] + 2u;  // C:1,C:3 or N:1,C:3
  } else if (high) {
    now_ += delay[now_] + 1u;  // C:1,C:1,C:1,C:1
    now_ += delay[now_] + 1u;
    now_ += delay[now_];
  } else {
    now_ += 2;  // N:4
  }
  base_ += 4;
  last_ = port;
  ++cycle_;
}

uint8_t Machine::ReadMemory(_z80_cpu_context* cpu, uint16_t address, int m1, void* self) {
  Machine* m = static_cast<Machine*>(self);
  const uint8_t value = m->read_[address >> 14][address & 0x3FFF];
  if (m1 == 0) {
    m->MemoryCycle(address, 3);
    return value;
  }
  // The opcode fetch, with which a step starts: it picks the step's plan.
  const CyclePlan* plan = &m->ops_[value];
  if (value == 0x76 || plan->ir_as_fetched) return m->FetchHaltOrIr(cpu, address, value);
  m->MemoryCycle(address, 4);
  m->plan_ = plan;
  return value;
}

// A halted CPU fetches from the address after the HALT while libz80ex
// reads the HALT again; LD I,A contends its internal cycle at IR as it was.
uint8_t Machine::FetchHaltOrIr(_z80_cpu_context* cpu, uint16_t address, uint8_t value) {
  const bool halted = value == 0x76 && z80ex_doing_halt(cpu) != 0;
  MemoryCycle(halted ? static_cast<uint16_t>(address + 1) : address, 4);
  plan_ = &ops_[value];
  if (plan_->ir_as_fetched) fetched_ir_ = IrAddress();
  return value;
}

void Machine::WriteMemory(_z80_cpu_context*, uint16_t address, uint8_t value, void* self) {
  Machine* m = static_cast<Machine*>(self);
  uint16_t contended = address;
  if (m->plan_->swapped_writes)
    contended = static_cast<uint16_t>(m->cycle_ == 3 ? address + 1 : address - 1);
  m->MemoryCycle(contended, 3);
  m->write_[address >> 14][address & 0x3FFF] = value;
}

uint8_t Machine::ReadPort(_z80_cpu_context*, uint16_t port, void* self) {
  Machine* m = static_cast<Machine*>(self);
  m->PortCycle(port);
  uint8_t value;
  if (m->model_ == Model::k128 && (port & 0xC002) == 0xC000) {
    value = m->ay_[m->ay_selected_];  // 0xFFFD: the AY's register selected
  } else if ((port & 1) != 0) {
    value = FloatingBus(m->now_, m->screen_, m->model_);  // no device answers
  } else {
    value = m->UlaKeys(port);
    const uint64_t now = m->time_ + (m->now_ - m->frame_t_);
    if (m->ear_ != nullptr && m->ear_->Level(now)) value |= 0x40;
  }
  m->now_ += 1;
  return value;
}

uint8_t Machine::HeldKeys(uint16_t port) const {
  uint8_t held = 0;
  for (int row = 0; row < 8; ++row) {
    if ((port & (0x100u << row)) == 0) held |= keys_[row];
  }
  return static_cast<uint8_t>(0xA0 | (~held & 0x1F));
}

void Machine::WritePort(_z80_cpu_context*, uint16_t port, uint8_t value, void* self) {
  Machine* m = static_cast<Machine*>(self);
  m->PortCycle(port);
  m->now_ += 1;
  if ((port & 1) == 0) m->ula_out_ = value;
  if (m->model_ == Model::k128) {
    m->WritePort128(port, value);
  } else if ((port & 0x8002) == 0) {
    m->paging_written_ = true;
  }
}

// As the 128 decodes them: 0x7FFD by A15 and A1 reset, 0xFFFD (the
// register select) by A15, A14 set and A1 reset, 0xBFFD (the data) by A15
// set, A14 and A1 reset. The AY keeps the bits each register has.
void Machine::WritePort128(uint16_t port, uint8_t value) {
  static constexpr uint8_t kAyMask[kAyRegisters] = {0xFF, 0x0F, 0xFF, 0x0F, 0xFF, 0x0F, 0x1F, 0xFF,
                                                    0x1F, 0x1F, 0x1F, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF};
  if ((port & 0x8002) == 0) {
    if ((port_7ffd_ & kPageLock) != 0) return;
    port_7ffd_ = value;
    MapPages();
  } else if ((port & 0xC002) == 0xC000) {
    ay_selected_ = static_cast<uint8_t>(value & 0x0F);
  } else if ((port & 0xC002) == 0x8000) {
    ay_[ay_selected_] = static_cast<uint8_t>(value & kAyMask[ay_selected_]);
  }
}

// Nothing drives the data bus during the interrupt acknowledge.
uint8_t Machine::ReadBus(_z80_cpu_context*, void*) { return 0xFF; }

// The 16-bit registers as libz80ex names them and a snapshot holds them.
struct WordRegister {
  Z80_REG_T reg;
  uint16_t Registers::*field;
};
// Both registers() and SetRegisters() walk these tables, so an entry added here is copied in both
// directions.
constexpr WordRegister kWordRegisters[] = {
    {regAF, &Registers::af},   {regBC, &Registers::bc},   {regDE, &Registers::de},
    {regHL, &Registers::hl},   {regAF_, &Registers::af_}, {regBC_, &Registers::bc_},
    {regDE_, &Registers::de_}, {regHL_, &Registers::hl_}, {regIX, &Registers::ix},
    {regIY, &Registers::iy},   {regSP, &Registers::sp},   {regPC, &Registers::pc},
};
struct ByteRegister {
  Z80_REG_T reg;
  uint8_t Registers::*field;
};
constexpr ByteRegister kByteRegisters[] = {
    {regI, &Registers::i},
    {regIM, &Registers::im},
    {regIFF1, &Registers::iff1},
    {regIFF2, &Registers::iff2},
};

Registers Machine::registers() const {
  Registers r{};
  for (const WordRegister& w : kWordRegisters) r.*w.field = z80ex_get_reg(cpu_, w.reg);
  for (const ByteRegister& b : kByteRegisters) {
    r.*b.field = static_cast<uint8_t>(z80ex_get_reg(cpu_, b.reg));
  }
  // z80ex keeps the counted bits and bit 7 (set only by LD R,A) apart.
  r.r = static_cast<uint8_t>((z80ex_get_reg(cpu_, regR) & 0x7F) |
                             (z80ex_get_reg(cpu_, regR7) & 0x80));
  r.halted = z80ex_doing_halt(cpu_) != 0;
  return r;
}

Machine::LoopRegisters Machine::loop_registers() const {
  LoopRegisters l;
  l.af = z80ex_get_reg(cpu_, regAF);
  l.bc = z80ex_get_reg(cpu_, regBC);
  l.i = static_cast<uint8_t>(z80ex_get_reg(cpu_, regI));
  l.r = static_cast<uint8_t>((z80ex_get_reg(cpu_, regR) & 0x7F) |
                             (z80ex_get_reg(cpu_, regR7) & 0x80));
  l.iff1 = static_cast<uint8_t>(z80ex_get_reg(cpu_, regIFF1));
  l.halted = z80ex_doing_halt(cpu_) != 0;
  return l;
}

void Machine::SetLoopRegisters(uint16_t af, uint16_t bc, uint8_t r, uint16_t pc) {
  z80ex_set_reg(cpu_, regPC, pc);
  z80ex_set_reg(cpu_, regAF, af);
  z80ex_set_reg(cpu_, regBC, bc);
  z80ex_set_reg(cpu_, regR, r);
}

void Machine::SetRegisters(const Registers& r) {
  for (const WordRegister& w : kWordRegisters) z80ex_set_reg(cpu_, w.reg, r.*w.field);
  for (const ByteRegister& b : kByteRegisters) z80ex_set_reg(cpu_, b.reg, r.*b.field);
  z80ex_set_reg(cpu_, regR, r.r);
  // Bit 7 must be set separately, since registers() takes it from here: 0x85 reads back as 0x05 |
  // 0x80.
  z80ex_set_reg(cpu_, regR7, r.r & 0x80);
}

}  // namespace machine48
