#include "machine48/edge_loop.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

namespace machine48 {
namespace {

// The flags.
constexpr uint8_t kS = 0x80;
constexpr uint8_t kZ = 0x40;
constexpr uint8_t kY = 0x20;  // bit 5, undocumented
constexpr uint8_t kH = 0x10;
constexpr uint8_t kX = 0x08;  // bit 3, undocumented
constexpr uint8_t kPv = 0x04;
constexpr uint8_t kN = 0x02;
constexpr uint8_t kC = 0x01;

uint8_t Sz53(uint8_t v) { return static_cast<uint8_t>((v & (kS | kY | kX)) | (v == 0 ? kZ : 0)); }

uint8_t Sz53p(uint8_t v) {
  uint8_t parity = v;
  parity ^= static_cast<uint8_t>(parity >> 4);
  parity ^= static_cast<uint8_t>(parity >> 2);
  parity ^= static_cast<uint8_t>(parity >> 1);
  return static_cast<uint8_t>(Sz53(v) | ((parity & 1) == 0 ? kPv : 0));
}

// The instructions an edge loop is made of.
enum class Kind : uint8_t {
  kNop,
  kIncB,
  kDecB,
  kDecA,
  kRra,
  kRla,
  kRrA,  // CB 1F
  kXorC,
  kAndA,
  kOrA,
  kAndN,
  kOrN,
  kXorN,
  kSubN,
  kLdAN,
  kLdAFromNn,
  kInAN,
  kRetCc,   // an exit when its condition holds
  kJrExit,  // JR cc forward: an exit when its condition holds
  kJpExit,  // JP cc elsewhere: the same
  kJrBack,  // the jump back to the head, JR or JR cc
  kJpBack,  // JP or JP cc
  kDjnz,    // DJNZ to itself, the whole loop: B counted down to 0
  kHalt,    // a HALT the CPU waits in: an opcode fetch after it, again and again
};

// A condition: the flag it tests and whether that flag is to be set; an
// unconditional jump tests none.
struct Condition {
  uint8_t flag;
  bool set;
  bool Holds(uint8_t f) const { return flag == 0 || ((f & flag) != 0) == set; }
};

// The conditions of the opcodes' y field: NZ, Z, NC, C (PO, PE, P, M are
// not taken: no loader tests them).
bool ConditionOf(uint8_t opcode, Condition* c) {
  const int y = (opcode >> 3) & 7;
  if (y > 3) return false;
  c->flag = y < 2 ? kZ : kC;
  c->set = (y & 1) != 0;
  return true;
}

// Filled in as the loop is read (left uninitialised until then: the call
// is made at every instruction that may head a loop).
struct Instruction {
  Kind kind;
  uint16_t pc;
  uint8_t n;    // the immediate byte
  uint16_t nn;  // the address of LD A,(nn)
  Condition condition;
};

constexpr std::size_t kMaxInstructions = 16;
constexpr uint16_t kMaxLoopBytes = 48;

// The loop whose head is at `head`, read from memory: instructions in a
// line from the head to the jump back, with exits only. False for anything
// else.
struct Loop {
  std::array<Instruction, kMaxInstructions> code;
  std::size_t length = 0;
  // No instruction before the jump back sets MEMPTR: the CPU is left the
  // last pass that jumps, so that MEMPTR is its target as it would be.
  bool keep_last_pass = true;
  uint8_t m1 = 0;      // the opcode fetches of a pass: R's count
  uint32_t least = 0;  // the T-states of a pass with no delay
  uint32_t most = 0;   // more than a pass can take, its delays and exits taken
  // Whether a pass takes the same exits whatever its read of the EAR gives,
  // and where it goes back to the head or falls out by it, falls out where
  // the code after the loop sets MEMPTR first (FindLevelFree).
  bool level_free = false;
  bool reads_ear = false;
  // Whether a pass that leaves A, B and F as it found them is followed by
  // passes just like it, its count aside: a register (`counter`) stepped
  // once a pass (`step` +1 or -1) and read only through the Z flag of that
  // step (`zero_leaves`: its reaching 0 takes the pass another way), whose
  // flags left at a pass's end (`counter_flags`) are set again before the
  // next pass reads them. A counts where nothing else reads or sets it.
  enum class Counter : uint8_t { kNone, kA, kB };
  bool repeats = false;
  Counter counter = Counter::kNone;
  int step = 0;
  bool zero_leaves = false;
  uint8_t counter_flags = 0;
  // A delay that only counts: no exit, no read of the EAR, the jump back
  // taken while the count is not 0, so that the pass that brings it to 0
  // falls out; the T-states the jump back takes more when taken.
  bool counted_delay = false;
  uint32_t taken_extra = 0;
  uint16_t bytes = 0;  // from the head to the end of the jump back
  uint16_t after = 0;  // the instruction after the jump back
  // Whether the code from the head, and from the instruction after the loop,
  // sets MEMPTR before any instruction reads it (SetsMemptrFirst), and the
  // bytes from the head those answers rest on.
  bool memptr_set_from_head = false;
  bool memptr_set_after = false;
  uint16_t span = 0;

  bool Read(const Machine& machine, uint16_t head);
  void FindRepeats();
  void FindCounts();
  void FindMemptr(const Machine& machine, uint16_t head);
  void FindLevelFree();
};

// The level read by IN A,(n) is bit 6 of A; it is followed through the
// pass as the bits of A and the flags Z and C that it can change.
void Loop::FindLevelFree() {
  level_free = false;
  if (!reads_ear) return;
  std::size_t in = 0;
  while (in <= length && code[in].kind != Kind::kInAN) ++in;
  uint8_t a = 0x40;
  bool z = false;
  bool c = false;
  const auto spread = [](uint8_t bits) { return static_cast<uint8_t>(bits != 0 ? 0xFF : 0); };
  for (std::size_t k = in + 1; k <= length; ++k) {
    const Instruction& i = code[k];
    switch (i.kind) {
      case Kind::kIncB:
      case Kind::kDecB:
        z = false;
        break;
      case Kind::kDecA:
        a = spread(a);
        z = a != 0;
        break;
      case Kind::kRra: {
        const bool out = (a & 0x01) != 0;
        a = static_cast<uint8_t>(a >> 1 | (c ? 0x80 : 0));
        c = out;
        break;
      }
      case Kind::kRla: {
        const bool out = (a & 0x80) != 0;
        a = static_cast<uint8_t>(a << 1 | (c ? 0x01 : 0));
        c = out;
        break;
      }
      case Kind::kRrA: {
        const bool out = (a & 0x01) != 0;
        a = static_cast<uint8_t>(a >> 1 | (c ? 0x80 : 0));
        c = out;
        z = a != 0;
        break;
      }
      case Kind::kXorC:
      case Kind::kXorN:
      case Kind::kAndA:
      case Kind::kOrA:
        z = a != 0;
        c = false;
        break;
      case Kind::kAndN:
        a &= i.n;
        z = a != 0;
        c = false;
        break;
      case Kind::kOrN:
        a = static_cast<uint8_t>(a & ~i.n);
        z = a != 0;
        c = false;
        break;
      case Kind::kSubN:
        a = spread(a);
        z = c = a != 0;
        break;
      case Kind::kLdAN:
      case Kind::kLdAFromNn:
        a = 0;
        break;
      case Kind::kInAN:
        return;  // a second read
      case Kind::kRetCc:
      case Kind::kJrExit:
      case Kind::kJpExit:
        if ((i.condition.flag == kZ && z) || (i.condition.flag == kC && c)) return;
        break;
      case Kind::kJrBack:
      case Kind::kJpBack:
        if (((i.condition.flag == kZ && z) || (i.condition.flag == kC && c)) &&
            !memptr_set_after) {
          return;
        }
        break;
      default:
        break;
    }
  }
  level_free = true;
}

bool Loop::Read(const Machine& machine, uint16_t head) {
  length = 0;
  keep_last_pass = true;
  m1 = 0;
  least = 0;
  reads_ear = false;
  bytes = 0;
  repeats = false;
  counter = Counter::kNone;
  step = 0;
  zero_leaves = false;
  counter_flags = 0;
  after = 0;
  memptr_set_from_head = false;
  memptr_set_after = false;
  span = 0;
  uint16_t pc = head;
  if (machine.Peek(head) == 0x76) {
    code[0].kind = Kind::kHalt;
    code[0].pc = head;
    length = 0;
    m1 = 1;
    least = 4;
    keep_last_pass = false;
    repeats = true;
    bytes = 1;
    span = 1;
    return true;
  }
  for (length = 0; length < kMaxInstructions; ++length) {
    if (static_cast<uint16_t>(pc - head) > kMaxLoopBytes) return false;
    Instruction& in = code[length];
    in.pc = pc;
    in.nn = 0;
    in.condition = Condition{0, true};
    const uint8_t op = machine.Peek(pc);
    const uint8_t n = machine.Peek(static_cast<uint16_t>(pc + 1));
    const uint16_t nn = static_cast<uint16_t>(n | machine.Peek(static_cast<uint16_t>(pc + 2)) << 8);
    in.n = n;
    uint16_t size = 1;
    ++m1;
    least += 4;
    switch (op) {
      case 0x00:
        in.kind = Kind::kNop;
        break;
      case 0x04:
        in.kind = Kind::kIncB;
        break;
      case 0x05:
        in.kind = Kind::kDecB;
        break;
      case 0x3D:
        in.kind = Kind::kDecA;
        break;
      case 0x1F:
        in.kind = Kind::kRra;
        break;
      case 0x17:
        in.kind = Kind::kRla;
        break;
      case 0xA9:
        in.kind = Kind::kXorC;
        break;
      case 0xA7:
        in.kind = Kind::kAndA;
        break;
      case 0xB7:
        in.kind = Kind::kOrA;
        break;
      case 0xE6:
        in.kind = Kind::kAndN;
        size = 2;
        least += 3;
        break;
      case 0xF6:
        in.kind = Kind::kOrN;
        size = 2;
        least += 3;
        break;
      case 0xEE:
        in.kind = Kind::kXorN;
        size = 2;
        least += 3;
        break;
      case 0xD6:
        in.kind = Kind::kSubN;
        size = 2;
        least += 3;
        break;
      case 0x3E:
        in.kind = Kind::kLdAN;
        size = 2;
        least += 3;
        break;
      case 0x3A:
        in.kind = Kind::kLdAFromNn;
        in.nn = nn;
        size = 3;
        least += 9;
        keep_last_pass = false;
        break;
      case 0xDB:
        in.kind = Kind::kInAN;
        size = 2;
        least += 7;
        keep_last_pass = false;
        reads_ear = true;
        break;
      case 0xCB:
        if (n != 0x1F) return false;
        in.kind = Kind::kRrA;
        size = 2;
        least += 4;
        ++m1;
        break;
      case 0xC0:
      case 0xC8:
      case 0xD0:
      case 0xD8:
        if (!ConditionOf(op, &in.condition)) return false;
        in.kind = Kind::kRetCc;
        least += 1;
        break;
      case 0x10: {
        // DJNZ to itself: a delay of B passes (B 0 for 256).
        if (length != 0 || static_cast<int8_t>(n) != -2) return false;
        in.kind = Kind::kDjnz;
        least += 9;
        bytes = 2;
        FindRepeats();
        FindMemptr(machine, head);
        return true;
      }
      case 0x18:
      case 0x20:
      case 0x28:
      case 0x30:
      case 0x38: {
        in.condition = Condition{0, true};
        if (op != 0x18 && !ConditionOf(static_cast<uint8_t>(op - 0x20), &in.condition))
          return false;
        const uint16_t target = static_cast<uint16_t>(pc + 2 + static_cast<int8_t>(n));
        size = 2;
        least += 3;
        if (target == head) {
          in.kind = Kind::kJrBack;
          least += 5;
          bytes = static_cast<uint16_t>(pc - head + 2);
          FindRepeats();
          FindMemptr(machine, head);
          return true;
        }
        // Forward past the loop's code read so far: leaving it.
        if (op == 0x18 ||
            static_cast<uint16_t>(target - head) <= static_cast<uint16_t>(pc - head)) {
          return false;
        }
        in.kind = Kind::kJrExit;
        break;
      }
      case 0xC3:
      case 0xC2:
      case 0xCA:
      case 0xD2:
      case 0xDA:
        in.condition = Condition{0, true};
        if (op != 0xC3 && !ConditionOf(op, &in.condition)) return false;
        size = 3;
        least += 6;
        keep_last_pass = false;
        if (nn == head) {
          in.kind = Kind::kJpBack;
          bytes = static_cast<uint16_t>(pc - head + 3);
          FindRepeats();
          FindMemptr(machine, head);
          return true;
        }
        if (op == 0xC3) return false;
        in.kind = Kind::kJpExit;
        break;
      default:
        return false;
    }
    pc = static_cast<uint16_t>(pc + size);
  }
  return false;
}

// Instructions read ahead for MEMPTR, at most.
constexpr int kMemptrLookahead = 24;
constexpr uint16_t kMaxSpan = kMaxLoopBytes + 3 + 3 * kMemptrLookahead;

// Whether the code from `pc`, followed in a line (a conditional jump or
// return as not taken), sets MEMPTR in full before any instruction reads
// it: libz80ex's RET, JP, CALL, JR, RST, IN A,(n), OUT (n),A, LD A,(nn),
// LD (nn),A and the like set it; a jump or return taken sets it where it is
// taken; BIT n,(HL) reads it. Code it does not know counts as a read. `end`
// is moved on past the bytes looked at.
bool SetsMemptrFirst(const Machine& machine, uint16_t pc, uint16_t* end) {
  for (int k = 0; k < kMemptrLookahead; ++k) {
    const uint8_t op = machine.Peek(pc);
    const int x = op >> 6;
    const int y = (op >> 3) & 7;
    const int z = op & 7;
    uint16_t size = 1;
    bool sets = false;
    bool known = true;
    if (x == 1) {
      known = op != 0x76;  // LD r,r'; HALT stops the line
    } else if (x == 2) {
      // ALU A,r
    } else if (x == 0) {
      switch (z) {
        case 0:
          if (y == 0 || y == 1) {
            // NOP, EX AF,AF'
          } else if (y == 2 || y >= 4) {
            size = 2;  // DJNZ, JR cc: set where taken
          } else {
            size = 2;  // JR e
            sets = true;
          }
          break;
        case 1:
          size = (y & 1) == 0 ? 3 : 1;  // LD rr,nn; ADD HL,rr sets it
          sets = (y & 1) != 0;
          break;
        case 2:
          // LD (BC),A  LD A,(BC)  LD (DE),A  LD A,(DE)  LD (nn),HL  LD HL,(nn)
          // LD (nn),A  LD A,(nn): all set it
          size = y < 4 ? 1 : 3;
          sets = true;
          break;
        case 3:
        case 4:
        case 5:
          break;  // INC rr, DEC rr, INC r, DEC r
        case 6:
          size = 2;  // LD r,n
          break;
        case 7:
          break;  // RLCA ... CCF
      }
    } else {
      switch (z) {
        case 0:
          break;  // RET cc: set where taken
        case 1:
          if (y == 1 || y == 5) {
            sets = true;  // RET, JP (HL) stops the line: counted as set by RET only
            known = y == 1;
          }
          // POP rr, EXX, LD SP,HL
          known = known && y != 5;
          break;
        case 2:
          size = 3;  // JP cc,nn
          sets = true;
          break;
        case 3:
          if (y == 0) {
            size = 3;  // JP nn
            sets = true;
          } else if (y == 1) {
            // CB: BIT n,(HL) reads it; the rest leave it
            const uint8_t cb = machine.Peek(static_cast<uint16_t>(pc + 1));
            known = !((cb & 0xC7) == 0x46);
            size = 2;
          } else if (y == 2 || y == 3) {
            size = 2;  // OUT (n),A, IN A,(n)
            sets = true;
          } else if (y == 4) {
            sets = true;  // EX (SP),HL
          } else {
            // EX DE,HL, DI, EI
          }
          break;
        case 4:
          size = 3;  // CALL cc,nn
          sets = true;
          break;
        case 5:
          if (y == 1) {
            size = 3;  // CALL nn
            sets = true;
          } else {
            known = (y & 1) == 0;  // PUSH rr; the prefixes stop the line
          }
          break;
        case 6:
          size = 2;  // ALU A,n
          break;
        case 7:
          sets = true;  // RST
          break;
      }
    }
    const uint16_t next = static_cast<uint16_t>(pc + size);
    if (static_cast<uint16_t>(next - *end) < 0x8000) *end = next;
    if (!known) return false;
    if (sets) return true;
    pc = next;
  }
  return false;
}

void Loop::FindMemptr(const Machine& machine, uint16_t head) {
  after = static_cast<uint16_t>(head + bytes);
  uint16_t end = after;
  memptr_set_from_head = SetsMemptrFirst(machine, head, &end);
  memptr_set_after = SetsMemptrFirst(machine, after, &end);
  const uint16_t reach = static_cast<uint16_t>(end - head);
  span = reach <= kMaxSpan ? reach : 0;
  if (span == 0) memptr_set_from_head = memptr_set_after = false;
}

// The loops read last, by the low bits of their heads, with their code as
// it was then: a loop whose code is the same is the same loop.
class LoopCache {
 public:
  const Loop* Find(const Machine& machine, uint16_t head);

 private:
  static constexpr std::size_t kEntries = 16;
  struct Entry {
    bool valid = false;
    Loop loop;
    std::array<uint8_t, kMaxSpan> code{};
  };
  std::array<Entry, kEntries> entries_{};
};

const Loop* LoopCache::Find(const Machine& machine, uint16_t head) {
  Entry& e = entries_[head % kEntries];
  if (e.valid && e.loop.code[0].pc == head) {
    bool same = true;
    const uint8_t* code = machine.PeekRun(head, e.loop.span);
    if (code != nullptr) {
      same = std::memcmp(code, e.code.data(), e.loop.span) == 0;
    } else {
      for (uint16_t k = 0; k < e.loop.span && same; ++k) {
        same = machine.Peek(static_cast<uint16_t>(head + k)) == e.code[k];
      }
    }
    if (same) return &e.loop;
  }
  e.valid = false;
  if (!e.loop.Read(machine, head)) return nullptr;
  // Each T-state waits 6 at most; an exit taken adds 6.
  e.loop.most = 7 * e.loop.least + 6 * kMaxInstructions;
  e.loop.FindLevelFree();
  const uint16_t span = std::max(e.loop.span, e.loop.bytes);
  e.loop.span = span;
  for (uint16_t k = 0; k < span; ++k) e.code[k] = machine.Peek(static_cast<uint16_t>(head + k));
  e.valid = true;
  return &e.loop;
}

void Loop::FindRepeats() {
  FindCounts();
  counted_delay = false;
  taken_extra = 0;
  if (!repeats || counter == Counter::kNone || !zero_leaves || reads_ear) return;
  for (std::size_t k = 0; k < length; ++k) {
    const Kind kind = code[k].kind;
    if (kind == Kind::kRetCc || kind == Kind::kJrExit || kind == Kind::kJpExit) return;
  }
  const Instruction& back = code[length];
  if (back.kind != Kind::kDjnz && (back.condition.flag != kZ || back.condition.set)) return;
  counted_delay = true;
  taken_extra = back.kind == Kind::kJpBack ? 0 : 5;
}

void Loop::FindCounts() {
  repeats = false;
  counter = Counter::kNone;
  step = 0;
  zero_leaves = false;
  counter_flags = 0;
  std::size_t changes = 0;
  std::size_t at = 0;
  bool touches_a = false;
  for (std::size_t k = 0; k <= length; ++k) {
    switch (code[k].kind) {
      case Kind::kIncB:
      case Kind::kDecB:
      case Kind::kDecA:
      case Kind::kDjnz:
        ++changes;
        at = k;
        break;
      case Kind::kRra:
      case Kind::kRla:
      case Kind::kRrA:
      case Kind::kXorC:
      case Kind::kAndA:
      case Kind::kOrA:
      case Kind::kAndN:
      case Kind::kOrN:
      case Kind::kXorN:
      case Kind::kSubN:
      case Kind::kLdAN:
      case Kind::kLdAFromNn:
      case Kind::kInAN:
        touches_a = true;
        break;
      default:
        break;
    }
  }
  if (changes > 1) return;
  if (changes == 0) {
    repeats = true;
    return;
  }
  const Kind change = code[at].kind;
  // A counts only where nothing else reads or sets it.
  if (change == Kind::kDecA && touches_a) return;
  counter = change == Kind::kDecA ? Counter::kA : Counter::kB;
  step = change == Kind::kIncB ? 1 : -1;
  // DJNZ sets no flag and jumps back while B is not 0.
  if (change == Kind::kDjnz) {
    zero_leaves = true;
    repeats = true;
    return;
  }
  // The flags that come from the count (it leaves C alone), followed to the
  // pass's end; those left then must not be read in the next pass before
  // the count sets them again.
  uint8_t from_count = static_cast<uint8_t>(~kC);
  bool live = false;
  auto follow = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to; ++k) {
      const Instruction& in = code[k];
      switch (in.kind) {
        case Kind::kRetCc:
        case Kind::kJrExit:
        case Kind::kJpExit:
        case Kind::kJrBack:
        case Kind::kJpBack:
          if ((in.condition.flag & from_count) != 0) {
            if (in.condition.flag != kZ || from != at + 1) live = true;
            zero_leaves = true;
          }
          break;
        case Kind::kRra:
        case Kind::kRla:
          from_count &= kS | kZ | kPv;
          break;
        case Kind::kDecA:
        case Kind::kRrA:
        case Kind::kXorC:
        case Kind::kAndA:
        case Kind::kOrA:
        case Kind::kAndN:
        case Kind::kOrN:
        case Kind::kXorN:
        case Kind::kSubN:
        case Kind::kIncB:
        case Kind::kDecB:
          from_count = 0;
          break;
        default:
          break;
      }
    }
  };
  follow(at + 1, length + 1);
  counter_flags = from_count;
  follow(0, at);
  repeats = !live;
}

// The machine's frame and contention as the passes time them, the memory
// paged as it is when they start (no pass pages it).
struct FrameTiming {
  Model model = Model::k48;
  uint32_t length = kFrameTStates;
  uint32_t interrupt = kInterruptLength;
  uint32_t contended_from = 0;
  uint32_t contended_to = 0;
  bool contended[4] = {};
  const uint8_t* delays = nullptr;

  explicit FrameTiming(const Machine& machine)
      : model(machine.model()),
        length(machine.frame_tstates()),
        interrupt(machine.interrupt_tstates()),
        contended_from(machine.contended_from()),
        contended_to(machine.contended_to()),
        delays(ContentionDelays(machine.model())) {
    for (int page = 0; page < 4; ++page) {
      contended[page] = machine.contended(static_cast<uint16_t>(page << 14));
    }
  }
  bool Contended(uint16_t address) const { return contended[address >> 14]; }
  uint32_t Delay(uint32_t t) const { return t < kDelayTStates ? delays[t] : 0; }
};

struct Samples;

// The registers a pass changes and the clock, as the machine keeps them:
// `frame` the T-state within the frame at the instruction's start, `now`
// the same during it, delays included; `start` the frame at the pass's
// start.
// Left uninitialised where it is declared (a pass is set up field by field
// at its start, many times a second).
struct Pass {
  const FrameTiming* timing;
  Samples* samples;  // where the pass's cycles are noted
  uint8_t a;
  uint8_t f;
  uint8_t b;
  uint8_t c;
  uint8_t r;
  uint64_t time;
  uint32_t frame;
  uint32_t now;
  uint32_t start;
  // Whether a cycle was open to contention since this was last cleared, and
  // the T-states it was delayed.
  bool contended;
  uint32_t delays;

  uint32_t Delay();
  // A memory cycle of `length` T-states at `address`, delayed at its start.
  void Memory(uint16_t address, uint32_t length) {
    if (timing->Contended(address)) now += Delay();
    now += length;
  }
  // `count` T-states with `address` on the bus and no request, each delayed.
  void Internal(uint16_t address, uint32_t count) {
    if (!timing->Contended(address)) {
      now += count;
      return;
    }
    for (uint32_t i = 0; i < count; ++i) now += Delay() + 1;
  }
  // A read of the ULA's port `port` (bit 0 reset): C:1,C:3 with the high
  // byte in 0x40-0x7F, N:1,C:3 else. Returns the T-state, within the frame,
  // at which the data are on the bus.
  uint32_t UlaPort(uint16_t port) {
    if (timing->Contended(port)) now += Delay();
    now += 1;
    now += Delay() + 2;
    const uint32_t at = now;
    now += 1;
    return at;
  }
  void EndInstruction() {
    time += now - frame;
    frame = now >= timing->length ? now - timing->length : now;
  }
};

// A pass goes back to the head, leaves the loop where its jump back is not
// taken (the pass made to the instruction after the loop), or is not made.
enum class Outcome { kLoops, kFallsOut, kLeaves };

// The most cycles open to contention in a pass: DJNZ's 8 each.
constexpr std::size_t kMaxContended = kMaxInstructions * 8;

// The EAR reads of a pass, to be made once it is taken; and its cycles
// open to contention and its reads as T-states from its start with no
// delay, each read after `delays_before` of those cycles' delays, for
// passes just like it made at other T-states.
struct Samples {
  std::array<uint64_t, kMaxInstructions> at;
  std::array<uint32_t, kMaxInstructions> offset;
  std::array<uint8_t, kMaxInstructions> delays_before;
  std::size_t count = 0;
  // The read at or after the edge, when the pass is made past it.
  std::size_t past_edge = kMaxInstructions;
  std::array<uint32_t, kMaxContended> contended;
  std::size_t contended_count = 0;
};

uint32_t Pass::Delay() {
  contended = true;
  samples->contended[samples->contended_count++] = now - start - delays;
  const uint32_t d = timing->Delay(now);
  delays += d;
  return d;
}

// What a pass reads from the EAR: `level` before `edge`; at or after it,
// `after` for one read, and nothing more.
struct Ear {
  bool level;
  uint64_t edge;
  bool after;
};

// One pass over `loop` from its head, from `from` (its delays cleared) into
// `pass`: kLeaves, `pass` left half made, as soon as the pass would take an
// exit, read what `ear` does not give, reach `until`, or meet an interrupt.
// Unchecked, the pass is known to end short of `until` and of the frame's
// end, and clear of the interrupt: its instructions' ends are not looked at.
template <bool kChecked>
Outcome RunPassAs(const Loop& loop, const Machine& machine, uint16_t ir, bool interrupts,
                  const Ear& ear, uint64_t until, const Pass& from, Pass* pass,
                  Samples* samples) {
  samples->count = 0;
  samples->contended_count = 0;
  samples->past_edge = kMaxInstructions;
  // Field by field: a copy of the whole would read back the bytes just
  // stored in `from`, which the processor cannot hand on so.
  Pass* const p = pass;
  p->timing = from.timing;
  p->a = from.a;
  p->f = from.f;
  p->b = from.b;
  p->c = from.c;
  p->r = from.r;
  p->time = from.time;
  p->frame = from.frame;
  p->contended = false;
  p->delays = 0;
  p->samples = samples;
  p->start = p->frame;
  bool out = false;  // the jump back not taken
  for (std::size_t k = 0; k < loop.length + 1; ++k) {
    const Instruction& in = loop.code[k];
    const uint16_t pc1 = static_cast<uint16_t>(in.pc + 1);
    if (kChecked || k == 0) p->now = p->frame;
    p->Memory(in.kind == Kind::kHalt ? pc1 : in.pc, 4);
    switch (in.kind) {
      case Kind::kHalt:
      case Kind::kNop:
        break;
      case Kind::kIncB: {
        const uint8_t v = ++p->b;
        p->f = static_cast<uint8_t>((p->f & kC) | Sz53(v) | ((v & 0x0F) == 0 ? kH : 0) |
                                    (v == 0x80 ? kPv : 0));
        break;
      }
      case Kind::kDecB:
      case Kind::kDecA: {
        uint8_t& reg = in.kind == Kind::kDecB ? p->b : p->a;
        const uint8_t old = reg--;
        p->f = static_cast<uint8_t>((p->f & kC) | kN | Sz53(reg) | ((old & 0x0F) == 0 ? kH : 0) |
                                    (old == 0x80 ? kPv : 0));
        break;
      }
      case Kind::kRra: {
        const uint8_t carry = p->a & 1;
        p->a = static_cast<uint8_t>(p->a >> 1 | (p->f & kC) << 7);
        p->f = static_cast<uint8_t>((p->f & (kS | kZ | kPv)) | (p->a & (kY | kX)) | carry);
        break;
      }
      case Kind::kRla: {
        const uint8_t carry = p->a >> 7;
        p->a = static_cast<uint8_t>(p->a << 1 | (p->f & kC));
        p->f = static_cast<uint8_t>((p->f & (kS | kZ | kPv)) | (p->a & (kY | kX)) | carry);
        break;
      }
      case Kind::kRrA: {
        p->Memory(pc1, 4);
        const uint8_t carry = p->a & 1;
        p->a = static_cast<uint8_t>(p->a >> 1 | (p->f & kC) << 7);
        p->f = static_cast<uint8_t>(Sz53p(p->a) | carry);
        break;
      }
      case Kind::kXorC:
        p->a = static_cast<uint8_t>(p->a ^ p->c);
        p->f = Sz53p(p->a);
        break;
      case Kind::kAndA:
        p->f = static_cast<uint8_t>(Sz53p(p->a) | kH);
        break;
      case Kind::kOrA:
        p->f = Sz53p(p->a);
        break;
      case Kind::kAndN:
        p->Memory(pc1, 3);
        p->a &= in.n;
        p->f = static_cast<uint8_t>(Sz53p(p->a) | kH);
        break;
      case Kind::kOrN:
        p->Memory(pc1, 3);
        p->a |= in.n;
        p->f = Sz53p(p->a);
        break;
      case Kind::kXorN:
        p->Memory(pc1, 3);
        p->a ^= in.n;
        p->f = Sz53p(p->a);
        break;
      case Kind::kSubN: {
        p->Memory(pc1, 3);
        const uint8_t old = p->a;
        const uint8_t v = static_cast<uint8_t>(old - in.n);
        p->a = v;
        p->f = static_cast<uint8_t>(kN | Sz53(v) | ((old ^ in.n ^ v) & kH) |
                                    (((old ^ in.n) & (old ^ v) & 0x80) != 0 ? kPv : 0) |
                                    (old < in.n ? kC : 0));
        break;
      }
      case Kind::kLdAN:
        p->Memory(pc1, 3);
        p->a = in.n;
        break;
      case Kind::kLdAFromNn:
        p->Memory(pc1, 3);
        p->Memory(static_cast<uint16_t>(in.pc + 2), 3);
        p->Memory(in.nn, 3);
        p->a = machine.Peek(in.nn);
        break;
      case Kind::kInAN: {
        p->Memory(pc1, 3);
        const uint16_t port = static_cast<uint16_t>(p->a << 8 | in.n);
        if ((port & 1) != 0) return Outcome::kLeaves;  // not the ULA: the floating bus
        // The 128's AY answers there.
        if (p->timing->model == Model::k128 && (port & 0xC002) == 0xC000) return Outcome::kLeaves;
        const uint32_t at = p->UlaPort(port);
        const uint64_t sample = p->time + (at - p->frame);
        if (sample >= until) return Outcome::kLeaves;
        bool level = ear.level;
        if (sample >= ear.edge) {
          if (samples->past_edge != kMaxInstructions) return Outcome::kLeaves;
          samples->past_edge = samples->count;
          level = ear.after;
        }
        samples->offset[samples->count] = at - p->start - p->delays;
        samples->delays_before[samples->count] = static_cast<uint8_t>(samples->contended_count);
        samples->at[samples->count++] = sample;
        p->a = static_cast<uint8_t>(machine.UlaKeys(port) | (level ? 0x40 : 0));
        break;
      }
      case Kind::kRetCc:
        if (in.condition.Holds(p->f)) return Outcome::kLeaves;
        p->Internal(ir, 1);
        break;
      case Kind::kJrExit:
        if (in.condition.Holds(p->f)) return Outcome::kLeaves;
        p->Memory(pc1, 3);
        break;
      case Kind::kJpExit:
        if (in.condition.Holds(p->f)) return Outcome::kLeaves;
        p->Memory(pc1, 3);
        p->Memory(static_cast<uint16_t>(in.pc + 2), 3);
        break;
      case Kind::kJrBack:
        p->Memory(pc1, 3);
        if (!in.condition.Holds(p->f)) {
          out = true;
          break;
        }
        p->Internal(pc1, 5);
        break;
      case Kind::kJpBack:
        out = !in.condition.Holds(p->f);
        p->Memory(pc1, 3);
        p->Memory(static_cast<uint16_t>(in.pc + 2), 3);
        break;
      case Kind::kDjnz:
        // pc:4, ir:1, pc+1:3, and pc+1:1 x 5 when it jumps.
        p->Internal(ir, 1);
        p->Memory(pc1, 3);
        if (--p->b == 0) {
          out = true;
          break;
        }
        p->Internal(pc1, 5);
        break;
    }
    if (kChecked) {
      p->EndInstruction();
      if (p->time >= until) return Outcome::kLeaves;
      if (interrupts && p->frame < p->timing->interrupt) return Outcome::kLeaves;
    }
  }
  if (!kChecked) p->EndInstruction();
  p->r = static_cast<uint8_t>((p->r & 0x80) | ((p->r + loop.m1) & 0x7F));
  return out ? Outcome::kFallsOut : Outcome::kLoops;
}

// Whether a pass from `from` ends short of `until` and of the frame's end,
// and clear of the interrupt, whatever its delays and the way it takes.
bool PassClear(const Loop& loop, bool interrupts, uint64_t until, const Pass& from) {
  const FrameTiming& timing = *from.timing;
  return from.frame + loop.most < timing.length && from.time + loop.most < until &&
         (!interrupts || from.frame >= timing.interrupt);
}

Outcome RunPass(const Loop& loop, const Machine& machine, uint16_t ir, bool interrupts,
                const Ear& ear, uint64_t until, const Pass& from, Pass* pass, Samples* samples) {
  if (PassClear(loop, interrupts, until, from)) {
    return RunPassAs<false>(loop, machine, ir, interrupts, ear, until, from, pass, samples);
  }
  return RunPassAs<true>(loop, machine, ir, interrupts, ear, until, from, pass, samples);
}

constexpr uint64_t kMostRepeats = 1u << 22;

// The flags INC B, DEC B or DEC A leaves (C aside), `value` the count after it.
uint8_t CountFlags(const Loop& loop, uint8_t value) {
  if (loop.step > 0) {
    return static_cast<uint8_t>(Sz53(value) | ((value & 0x0F) == 0 ? kH : 0) |
                                (value == 0x80 ? kPv : 0));
  }
  const uint8_t old = static_cast<uint8_t>(value + 1);
  return static_cast<uint8_t>(kN | Sz53(value) | ((old & 0x0F) == 0 ? kH : 0) |
                              (old == 0x80 ? kPv : 0));
}

// The count's flags that a pass leaves, set in `f` for the count `value`.
uint8_t WithCountFlags(const Loop& loop, uint8_t f, uint8_t value) {
  if (loop.counter_flags == 0) return f;
  return static_cast<uint8_t>((f & ~loop.counter_flags) |
                              (CountFlags(loop, value) & loop.counter_flags));
}

// The count, its flags and R of `pass` after `n` more passes like it.
void Count(const Loop& loop, uint64_t n, Pass* pass) {
  const int64_t count = static_cast<int64_t>(n) * loop.step;
  if (loop.counter == Loop::Counter::kA) {
    pass->a = static_cast<uint8_t>(pass->a + count);
    pass->f = WithCountFlags(loop, pass->f, pass->a);
  }
  if (loop.counter == Loop::Counter::kB) {
    pass->b = static_cast<uint8_t>(pass->b + count);
    pass->f = WithCountFlags(loop, pass->f, pass->b);
  }
  pass->r = static_cast<uint8_t>((pass->r & 0x80) | ((pass->r + n * loop.m1) & 0x7F));
}

// `pass` after `n` more passes like the one that took it `length` T-states.
void Advance(const Loop& loop, uint64_t n, uint64_t length, Pass* pass) {
  pass->time += n * length;
  pass->frame = static_cast<uint32_t>((pass->frame + n * length) % pass->timing->length);
  Count(loop, n, pass);
}

// How many more passes take the way the one from `before` to `done` took,
// its count aside: none unless it left A, B and F as it found them (the
// count and its flags aside); then as many as the count allows before its
// reaching 0 takes the pass another way, and at most a few seconds' worth
// (the count of passes stays in range).
uint64_t PassesAlike(const Loop& loop, const Pass& before, const Pass& done) {
  if (!loop.repeats) return 0;
  if (loop.counter != Loop::Counter::kA && done.a != before.a) return 0;
  if (loop.counter != Loop::Counter::kB && done.b != before.b) return 0;
  if (((done.f ^ before.f) & ~loop.counter_flags) != 0) return 0;
  uint64_t n = kMostRepeats;
  if (loop.zero_leaves) {
    const uint8_t count = loop.counter == Loop::Counter::kA ? done.a : done.b;
    if (loop.step > 0) {
      n = std::min<uint64_t>(n, 255u - count);
    } else {
      n = std::min<uint64_t>(n, count == 0 ? 255u : count - 1u);
    }
  }
  return n;
}

// How many more passes just like the one from `before` to `done` (`samples`
// its record) follow it: taking its way (PassesAlike) with no cycle
// delayed, each the same length, as long as they end short of `until`,
// read short of `edge`, and stay short of the frame's end (with interrupts
// on) and of the screen's contended lines (where a pass has a cycle open to
// contention).
uint64_t Repeats(const Loop& loop, const Pass& before, const Pass& done, const Samples& samples,
                 bool interrupts, uint64_t edge, uint64_t until) {
  if (done.delays != 0) return 0;
  uint64_t n = PassesAlike(loop, before, done);
  const uint64_t length = done.time - before.time;
  if (n == 0 || length == 0 || done.time >= until) return 0;
  n = std::min<uint64_t>(n, (until - 1 - done.time) / length);
  if (samples.count != 0) {
    const uint64_t last = samples.at[samples.count - 1];
    if (last >= edge) return 0;
    n = std::min<uint64_t>(n, (edge - 1 - last) / length);
  }
  const uint32_t start = done.frame;
  const FrameTiming& timing = *done.timing;
  if (interrupts) n = std::min<uint64_t>(n, (timing.length - 1 - start) / length);
  if (done.contended) {
    uint32_t clear_to = 0;
    if (start < timing.contended_from) {
      clear_to = timing.contended_from;
    } else if (start >= timing.contended_to) {
      clear_to = timing.length + timing.contended_from;
    } else {
      return 0;
    }
    n = std::min<uint64_t>(n, (clear_to - start) / length);
  }
  return n;
}

// Makes one by one the passes that follow the one from `before` to `done`
// (`samples` its record) taking its way (PassesAlike) where its cycles may
// be delayed: each its length with the delays that fall at its own
// T-states, its reads through `ear`, for as long as each ends short of
// `until` and within the frame (so that it meets no interrupt) and reads
// short of `edge`. Returns the passes made.
uint64_t Replay(const Loop& loop, const Samples& samples, uint64_t edge, uint64_t until,
                EarInput* ear, Pass* before, Pass* done) {
  const FrameTiming& timing = *done->timing;
  const uint64_t length = done->time - before->time;
  // The record's T-states count from a start within the frame.
  if (length == 0 || before->frame + length != done->frame) return 0;
  const uint64_t most = PassesAlike(loop, *before, *done);
  const uint32_t plain = static_cast<uint32_t>(length) - done->delays;
  std::array<uint64_t, kMaxInstructions> at;
  // The clock before the last of the passes and after it; what else they
  // change follows from their count.
  struct Clock {
    uint64_t time;
    uint32_t frame, delays;
  };
  Clock current{done->time, done->frame, done->delays};
  Clock last = current;
  uint64_t made = 0;
  const bool one_read_one_cycle = samples.count == 1 && samples.contended_count == 1;
  const std::size_t reads = samples.count;
  // The reads, handed on in batches.
  std::array<uint64_t, 64> heard;
  std::size_t held = 0;
  while (made < most) {
    uint32_t delays = 0;
    if (one_read_one_cycle) {
      // The ROM's loop and its copies: the ULA port's cycle alone.
      delays = timing.Delay(current.frame + samples.contended[0]);
      at[0] = current.time + samples.offset[0] + (samples.delays_before[0] != 0 ? delays : 0);
    } else {
      std::size_t read = 0;
      for (std::size_t k = 0; k <= samples.contended_count; ++k) {
        while (read < reads && samples.delays_before[read] == k) {
          at[read] = current.time + samples.offset[read] + delays;
          ++read;
        }
        if (k < samples.contended_count) {
          delays += timing.Delay(current.frame + samples.contended[k] + delays);
        }
      }
    }
    const uint32_t pass = plain + delays;
    if (current.frame + pass >= timing.length || current.time + pass >= until ||
        (reads != 0 && at[reads - 1] >= edge)) {
      break;
    }
    if (held + reads > heard.size()) {
      ear->Known(heard.data(), held);
      held = 0;
    }
    if (reads == 1) {
      heard[held++] = at[0];
    } else {
      for (std::size_t k = 0; k < reads; ++k) heard[held++] = at[k];
    }
    last = current;
    current.time += pass;
    current.frame += pass;
    current.delays = delays;
    ++made;
  }
  if (held != 0) ear->Known(heard.data(), held);
  if (made == 0) return 0;
  *before = *done;
  Count(loop, made - 1, before);
  before->time = last.time;
  before->frame = last.frame;
  before->delays = last.delays;
  Count(loop, made, done);
  done->time = current.time;
  done->frame = current.frame;
  done->delays = current.delays;
  return made;
}

// Where the passes over one loop leave off: their count, the PC (the head,
// or the instruction after the loop), whether the pass that read past the
// edge was among them.
struct Made {
  uint32_t passes = 0;
  uint16_t pc = 0;
  bool edge = false;
};

// Makes the passes of `loop` from `*state` (at its head) that SkipEdgeLoop
// makes, and leaves `*state` after them.
Made RunLoop(const Loop& loop, const Machine& machine, EarInput* ear, uint16_t ir,
             bool interrupts, bool level, uint64_t edge, uint64_t until, Pass* state) {
  const uint16_t head = loop.code[0].pc;
  if (loop.counted_delay && loop.length <= 1 && loop.memptr_set_after) {
    // A delay of the count and the jump back alone, in uncontended memory:
    // made whole at once, its last pass that of the jump not taken.
    const FrameTiming& timing = *state->timing;
    const uint16_t end = static_cast<uint16_t>(head + loop.bytes - 1);
    if (!timing.Contended(head) && !timing.Contended(end) && !timing.Contended(ir)) {
      const uint8_t count = loop.counter == Loop::Counter::kA ? state->a : state->b;
      const uint32_t passes = loop.step < 0 ? (count == 0 ? 256u : count)
                                            : (count == 0 ? 256u : 256u - count);
      const uint64_t total = uint64_t{passes} * loop.least - loop.taken_extra;
      if (state->time + total < until &&
          (!interrupts ||
           (state->frame >= timing.interrupt && state->frame + total < timing.length))) {
        Count(loop, passes, state);
        state->time += total;
        state->frame = static_cast<uint32_t>((state->frame + total) % timing.length);
        Made whole;
        whole.passes = passes;
        whole.pc = loop.after;
        return whole;
      }
    }
  }
  // After the passes taken, before the last of them, and the next pass,
  // each a slot of three that change places rather than be copied; and the
  // pass that reads past the edge, tried at the level it had.
  std::array<Pass, 4> slots;
  slots[0] = *state;
  Pass* done = &slots[0];
  Pass* before = &slots[1];
  Pass* next = &slots[2];
  Made made_here;
  made_here.pc = head;
  uint32_t& passes = made_here.passes;
  // A read past the edge is first taken to find it; the other level is
  // then tried too.
  const Ear guess{level, edge, !level};
  const Ear other{level, edge, level};
  const auto made = [&loop](Outcome o) {
    return o == Outcome::kLoops || (o == Outcome::kFallsOut && loop.memptr_set_after);
  };
  Samples samples;
  for (;;) {
    Outcome outcome = RunPass(loop, machine, ir, interrupts, guess, until, *done, next, &samples);
    if (samples.past_edge != kMaxInstructions) {
      // The pass that reads past the edge is made where it goes back to the
      // head or falls out of the loop at either level: its reads are then
      // taken, and the level they give picks the way.
      // Where the level cannot change the way, and no way reaches `until`,
      // the frame's end or the interrupt, the other level is tried only if
      // it is the one read.
      if (!made(outcome)) break;
      const bool tried = !loop.level_free || !PassClear(loop, interrupts, until, *done);
      Samples other_samples;
      Outcome unchanged = Outcome::kLeaves;
      if (tried) {
        unchanged =
            RunPass(loop, machine, ir, interrupts, other, until, *done, &slots[3], &other_samples);
        if (!made(unchanged)) break;
      }
      bool heard = level;
      for (std::size_t k = 0; k < samples.count; ++k) {
        const bool read = ear->Level(samples.at[k]);
        if (k == samples.past_edge) heard = read;
      }
      if (heard == level) {
        if (!tried) {
          unchanged = RunPass(loop, machine, ir, interrupts, other, until, *done, &slots[3],
                              &other_samples);
          // Made, as the level cannot change the way; were it not, the CPU
          // makes the pass, its reads at the times already read.
          if (!made(unchanged)) break;
        }
        outcome = unchanged;
        next = &slots[3];
      }
      done = next;
      ++passes;
      made_here.edge = true;
      if (outcome == Outcome::kFallsOut) made_here.pc = loop.after;
      break;
    }
    if (outcome == Outcome::kLeaves) break;
    if (outcome == Outcome::kFallsOut) {
      // Made where the code after the loop sets MEMPTR before any reads it:
      // the CPU goes on from there as from the pass it would have made.
      if (!loop.memptr_set_after) break;
      for (std::size_t k = 0; k < samples.count; ++k) ear->Level(samples.at[k]);
      done = next;
      ++passes;
      made_here.pc = loop.after;
      break;
    }
    for (std::size_t k = 0; k < samples.count; ++k) ear->Level(samples.at[k]);
    std::swap(before, done);
    std::swap(done, next);
    ++passes;
    if (!loop.repeats) continue;
    const uint64_t more = Repeats(loop, *before, *done, samples, interrupts, edge, until);
    if (more == 0) {
      passes += static_cast<uint32_t>(Replay(loop, samples, edge, until, ear, before, done));
      continue;
    }
    const uint64_t length = done->time - before->time;
    if (samples.count != 0) ear->Repeated(samples.at.data(), samples.count, length, more);
    *before = *done;
    Advance(loop, more - 1, length, before);
    Advance(loop, more, length, done);
    passes += static_cast<uint32_t>(more);
    // A delay whose count is at its last pass, no cycle open to contention:
    // that pass is one like the others but for the jump back not taken.
    const uint8_t count = loop.counter == Loop::Counter::kA ? done->a : done->b;
    if (loop.counted_delay && loop.memptr_set_after && !done->contended &&
        count == (loop.step < 0 ? 1 : 255)) {
      const uint64_t out = length - loop.taken_extra;
      const uint32_t frame_length = done->timing->length;
      if (done->time + out < until && (!interrupts || done->frame + out < frame_length)) {
        *before = *done;
        Advance(loop, 1, length, done);
        done->time = before->time + out;
        done->frame = static_cast<uint32_t>((before->frame + out) % frame_length);
        ++passes;
        made_here.pc = loop.after;
        break;
      }
    }
  }
  // MEMPTR as the last jump back left it: the CPU makes that pass, unless
  // the loop from its head sets MEMPTR before anything reads it (a loop
  // that reads the EAR sets it at its IN).
  if (made_here.pc == head && !made_here.edge && loop.keep_last_pass &&
      !loop.memptr_set_from_head && passes > 0) {
    done = before;
    --passes;
  }
  *state = *done;
  return made_here;
}

// The size of the instruction with opcode `op` if RunStraight runs it, else 0.
uint16_t StraightSize(uint8_t op) {
  switch (op) {
    case 0x00:  // NOP
    case 0x78:  // LD A,B
    case 0x79:  // LD A,C
    case 0x47:  // LD B,A
    case 0x4F:  // LD C,A
    case 0x2F:  // CPL
    case 0x37:  // SCF
    case 0xA7:  // AND A
    case 0xB7:  // OR A
    case 0xAF:  // XOR A
      return 1;
    case 0x3E:  // LD A,n
    case 0x06:  // LD B,n
    case 0xE6:  // AND n
    case 0xF6:  // OR n
    case 0xEE:  // XOR n
      return 2;
    default:
      return 0;
  }
}

// Runs from `*pc` the instructions of an exit path that touch A, F, B and C
// alone and neither read nor set MEMPTR (LD among A, B and C; LD A,n;
// LD B,n; AND, OR and XOR with A or n; CPL; SCF; NOP), up to any other
// instruction or the head of a loop, stopping at the first boundary at or
// past `until` or where the CPU would accept the frame interrupt. Returns
// the instructions run.
uint32_t RunStraight(const Machine& machine, bool interrupts, uint64_t until, uint16_t* pc,
                     Pass* p) {
  constexpr uint32_t kMostStraight = 16;
  Samples samples;  // the cycles' record, not wanted here
  p->samples = &samples;
  uint32_t run = 0;
  while (run < kMostStraight && p->time < until &&
         !(interrupts && p->frame < p->timing->interrupt)) {
    const uint16_t at = *pc;
    const uint8_t op = machine.Peek(at);
    const uint16_t size = StraightSize(op);
    if (size == 0) return run;
    const uint16_t at1 = static_cast<uint16_t>(at + 1);
    const uint8_t n = machine.Peek(at1);
    samples.contended_count = 0;
    p->start = p->frame;
    p->delays = 0;
    p->now = p->frame;
    p->Memory(at, 4);
    if (size == 2) p->Memory(at1, 3);
    switch (op) {
      case 0x78:
        p->a = p->b;
        break;
      case 0x79:
        p->a = p->c;
        break;
      case 0x47:
        p->b = p->a;
        break;
      case 0x4F:
        p->c = p->a;
        break;
      case 0x2F:
        p->a = static_cast<uint8_t>(~p->a);
        p->f = static_cast<uint8_t>((p->f & (kC | kPv | kZ | kS)) | (p->a & (kX | kY)) | kN | kH);
        break;
      case 0x37:
        p->f = static_cast<uint8_t>((p->f & (kPv | kZ | kS)) | (p->a & (kX | kY)) | kC);
        break;
      case 0xA7:
        p->f = static_cast<uint8_t>(Sz53p(p->a) | kH);
        break;
      case 0xB7:
        p->f = Sz53p(p->a);
        break;
      case 0xAF:
        p->a = 0;
        p->f = Sz53p(0);
        break;
      case 0x3E:
        p->a = n;
        break;
      case 0x06:
        p->b = n;
        break;
      case 0xE6:
        p->a &= n;
        p->f = static_cast<uint8_t>(Sz53p(p->a) | kH);
        break;
      case 0xF6:
        p->a |= n;
        p->f = Sz53p(p->a);
        break;
      case 0xEE:
        p->a ^= n;
        p->f = Sz53p(p->a);
        break;
      default:
        break;  // NOP
    }
    p->EndInstruction();
    p->r = static_cast<uint8_t>((p->r & 0x80) | ((p->r + 1) & 0x7F));
    *pc = static_cast<uint16_t>(at + size);
    ++run;
  }
  return run;
}

}  // namespace

uint32_t SkipEdgeLoop(Machine* machine, EarInput* ear, bool level, uint64_t edge,
                      uint64_t until) {
  const uint16_t head = machine->pc();
  if (!IsEdgeLoopHead(machine->Peek(head))) return 0;
  thread_local LoopCache cache;
  const Loop* loop = cache.Find(*machine, head);
  if (loop == nullptr) return 0;
  if (loop->reads_ear && ear == nullptr) return 0;
  // A loop that does not read the EAR stops short of the edge, where its
  // owner looks at the tape again.
  const uint64_t quiet_until = std::min(until, edge);
  if (machine->time() + loop->least >= (loop->reads_ear ? until : quiet_until)) return 0;
  if (machine->InterruptDue()) return 0;  // the CPU takes it first
  const Machine::LoopRegisters regs = machine->loop_registers();
  // A HALT is waited in once the CPU has run it, and only then.
  if (regs.halted != (loop->code[0].kind == Kind::kHalt)) return 0;
  const uint16_t ir = static_cast<uint16_t>(regs.i << 8);
  const bool interrupts = regs.iff1 != 0;

  const FrameTiming timing(*machine);
  Pass state{};
  state.timing = &timing;
  state.a = static_cast<uint8_t>(regs.af >> 8);
  state.f = static_cast<uint8_t>(regs.af);
  state.b = static_cast<uint8_t>(regs.bc >> 8);
  state.c = static_cast<uint8_t>(regs.bc);
  state.r = regs.r;
  state.time = machine->time();
  state.frame = static_cast<uint32_t>(state.time % timing.length);
  uint32_t made = 0;
  uint16_t pc = head;  // where the CPU goes on
  // A loop left where it falls out hands on to its exit path, and that to
  // the next loop: the delay before a sampling loop, the sampling loop,
  // the path out of it. The loop after the edge's is left to the CPU, once
  // its owner has looked at the tape.
  for (;;) {
    const Made m = RunLoop(*loop, *machine, ear, ir, interrupts, level, edge,
                           loop->reads_ear ? until : quiet_until, &state);
    made += m.passes;
    pc = m.pc;
    if (m.pc != loop->after) break;
    made += RunStraight(*machine, interrupts, until, &pc, &state);
    if (m.edge || (interrupts && state.frame < timing.interrupt) ||
        !IsEdgeLoopHead(machine->Peek(pc))) {
      break;
    }
    loop = cache.Find(*machine, pc);
    if (loop == nullptr || (loop->reads_ear && ear == nullptr) ||
        loop->code[0].kind == Kind::kHalt) {
      break;
    }
  }
  if (made == 0) return 0;
  machine->SetLoopRegisters(static_cast<uint16_t>(state.a << 8 | state.f),
                            static_cast<uint16_t>(state.b << 8 | state.c), state.r, pc);
  machine->Idle(state.time - machine->time());
  return made;
}

}  // namespace machine48
