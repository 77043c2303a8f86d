#include "machine48/tape_deck.h"

#include <libspectrum.h>

#include "machine48/library.h"
#include "tape/library_tape.h"

namespace machine48 {
namespace {

// The longest tape measured: anything longer (a TZX that jumps back for
// ever) counts as this long.
constexpr uint64_t kLongestTape = uint64_t{2} * 3600 * kTStatesPerSecond;
// EAR reads within a frame that mean a loader is waiting for the signal.
constexpr uint32_t kListeningReads = 256;
// Pilot pulses the ROM's LD-LEADER needs, with a margin, before it loads.
constexpr uint64_t kLeaderPulses = 600;

}  // namespace

TapeDeck::TapeDeck() {
  InitLibrary();
  tape_ = libspectrum_tape_alloc();
}

TapeDeck::~TapeDeck() { libspectrum_tape_free(tape_); }

bool TapeDeck::Load(const uint8_t* bytes, std::size_t length, const char* name,
                    std::string* error) {
  if (!tape::ReadLibraryTape(LinkedCalls(), bytes, length, name, tape_, error)) return false;
  libspectrum_tape_iterator it;
  int index = 0;
  for (libspectrum_tape_block* b = libspectrum_tape_iterator_init(&it, tape_); b != nullptr;
       b = libspectrum_tape_iterator_next(&it), ++index) {
    if (tape::HoldsData(tape::ClassifyBlock(libspectrum_tape_block_type(b)).kind)) {
      data_index_.push_back(static_cast<int>(heard_.size()));
      Heard heard;
      heard_.push_back(heard);
    } else {
      data_index_.push_back(-1);
    }
  }
  if (heard_.empty()) {
    *error = "no block of the tape holds data";
    return false;
  }
  // The playing time: every edge once, the loops and jumps as the tape
  // makes them, then back to the start.
  for (;;) {
    libspectrum_dword tstates = 0;
    int flags = 0;
    if (libspectrum_tape_get_next_edge(&tstates, &flags, tape_) != LIBSPECTRUM_ERROR_NONE) break;
    length_ += tstates;
    if ((flags & LIBSPECTRUM_TAPE_FLAGS_TAPE) != 0 || length_ >= kLongestTape) break;
  }
  libspectrum_tape_nth_block(tape_, 0);
  block_ = 0;
  return true;
}

int TapeDeck::DataIndex(int block) const {
  return block >= 0 && static_cast<std::size_t>(block) < data_index_.size()
             ? data_index_[static_cast<std::size_t>(block)]
             : -1;
}

int TapeDeck::blocks_read() const {
  int count = 0;
  for (const Heard& h : heard_) count += h.read ? 1 : 0;
  return count;
}

int TapeDeck::blocks_played() const {
  int count = 0;
  for (const Heard& h : heard_) count += h.read && !h.taken ? 1 : 0;
  return count;
}

void TapeDeck::Start(uint64_t time) {
  started_ = true;
  playing_ = true;
  next_edge_ = time;
  block_start_ = time;
}

bool TapeDeck::Level(uint64_t time) {
  Advance(time);
  const int data = DataIndex(block_);
  if (playing_ && data >= 0) ++heard_[static_cast<std::size_t>(data)].samples;
  if (started_ && !playing_ && !ended_) {
    if (time - window_start_ >= kFrameTStates) {
      window_start_ = time;
      window_reads_ = 0;
    }
    if (++window_reads_ >= kListeningReads) {
      playing_ = true;
      next_edge_ = time;
      block_start_ = time;
    }
  }
  return level_;
}

// Counted at once while the tape plays, for no edge falls among them; a
// tape played out counts none.
void TapeDeck::Known(const uint64_t* at, std::size_t count) {
  if (ended_ || count == 0) return;
  if (!playing_ || at[count - 1] >= next_edge_) {
    EarInput::Known(at, count);
    return;
  }
  const int data = DataIndex(block_);
  if (data >= 0) heard_[static_cast<std::size_t>(data)].samples += count;
}

void TapeDeck::Repeated(const uint64_t* at, std::size_t count, uint64_t every, uint64_t times) {
  if (ended_ || count == 0) return;
  const uint64_t last = at[count - 1] + times * every;
  if (!playing_ || last >= next_edge_) {
    EarInput::Repeated(at, count, every, times);
    return;
  }
  const int data = DataIndex(block_);
  if (data >= 0) heard_[static_cast<std::size_t>(data)].samples += count * times;
}

void TapeDeck::Advance(uint64_t time) {
  while (playing_ && next_edge_ <= time) PlayEdge();
}

void TapeDeck::EndData(int block) {
  const int data = DataIndex(block);
  if (data < 0) return;
  Heard& h = heard_[static_cast<std::size_t>(data)];
  if (h.passed) return;
  h.passed = true;
  // The edge that ends the data's last pulse comes next.
  h.data_end = next_edge_;
  // A loader samples the EAR many times between two edges; a program that
  // only scans the keyboard reads the port a few times a frame.
  h.read = h.edges > 0 && h.samples >= h.edges;
}

// One edge: the level it sets, the block it ends, the stop it asks for.
void TapeDeck::PlayEdge() {
  libspectrum_dword tstates = 0;
  int flags = 0;
  if (libspectrum_tape_get_next_edge(&tstates, &flags, tape_) != LIBSPECTRUM_ERROR_NONE) {
    flags = LIBSPECTRUM_TAPE_FLAGS_BLOCK | LIBSPECTRUM_TAPE_FLAGS_TAPE;
  }
  if ((flags & LIBSPECTRUM_TAPE_FLAGS_NO_EDGE) == 0) {
    if ((flags & LIBSPECTRUM_TAPE_FLAGS_LEVEL_LOW) != 0) {
      level_ = false;
    } else if ((flags & LIBSPECTRUM_TAPE_FLAGS_LEVEL_HIGH) != 0) {
      level_ = true;
    } else {
      level_ = !level_;
    }
  }
  const int data = DataIndex(block_);
  if (data >= 0) ++heard_[static_cast<std::size_t>(data)].edges;
  const uint64_t edge = next_edge_;
  next_edge_ += tstates;
  if (data >= 0 && (flags & LIBSPECTRUM_TAPE_FLAGS_BLOCK) == 0 &&
      libspectrum_tape_state(tape_) == LIBSPECTRUM_TAPE_STATE_PAUSE) {
    EndData(block_);  // the data are over with the next edge; the pause follows
  }
  if ((flags & LIBSPECTRUM_TAPE_FLAGS_BLOCK) != 0) {
    EndData(block_);
    int position = 0;
    if (libspectrum_tape_position(&position, tape_) == LIBSPECTRUM_ERROR_NONE) block_ = position;
    block_start_ = next_edge_;
  }
  if ((flags & LIBSPECTRUM_TAPE_FLAGS_TAPE) != 0) {
    ended_ = true;
    playing_ = false;
    quiet_since_ = edge;
  } else if ((flags & (LIBSPECTRUM_TAPE_FLAGS_STOP | LIBSPECTRUM_TAPE_FLAGS_STOP48)) != 0) {
    playing_ = false;
    window_reads_ = 0;
    quiet_since_ = edge;
  }
}

RomBlock TapeDeck::NextRomBlock(uint64_t time) {
  RomBlock rom;
  if (ended_ || !started_) return rom;
  libspectrum_tape_block* block = libspectrum_tape_current_block(tape_);
  if (block == nullptr) return rom;
  const libspectrum_tape_state_type state = libspectrum_tape_state(tape_);
  int index = block_;
  if (libspectrum_tape_block_type(block) == LIBSPECTRUM_TAPE_BLOCK_ROM &&
      state == LIBSPECTRUM_TAPE_STATE_PAUSE) {
    block = libspectrum_tape_peek_next_block(tape_);
    ++index;
  } else if (state != LIBSPECTRUM_TAPE_STATE_PILOT) {
    return rom;
  } else {
    // LD-LEADER wants 256 pulse pairs of the tone before it takes a block.
    const uint64_t pulse = libspectrum_tape_block_pilot_length(block);
    const uint64_t pulses = libspectrum_tape_block_pilot_pulses(block);
    const uint64_t played = pulse == 0 ? pulses : (time - block_start_) / pulse;
    if (played + kLeaderPulses > pulses) return rom;
  }
  if (block == nullptr || libspectrum_tape_block_type(block) != LIBSPECTRUM_TAPE_BLOCK_ROM ||
      DataIndex(index) < 0 || heard_[static_cast<std::size_t>(DataIndex(index))].passed) {
    return rom;
  }
  rom.bytes = libspectrum_tape_block_data(block);
  rom.length = libspectrum_tape_block_data_length(block);
  rom.data_block = DataIndex(index);
  return rom;
}

uint64_t TapeDeck::TakeRomBlock(uint64_t time) {
  const RomBlock rom = NextRomBlock(time);
  if (rom.bytes == nullptr) return time;
  Heard& h = heard_[static_cast<std::size_t>(rom.data_block)];
  playing_ = true;
  while (!ended_ && !h.passed) PlayEdge();
  h.read = true;
  h.taken = true;
  return h.passed ? h.data_end : next_edge_;
}

}  // namespace machine48
