// A tape on the deck: a TAP or TZX file read by libspectrum and played as the
// edges libspectrum's generator gives, on the EAR input. It keeps, for each
// block that holds data, whether the machine listened while it played (or
// took it from the deck at once), so that its owner can tell the blocks read
// from those that passed unheard.
#ifndef ZX_MACHINE48_TAPE_DECK_H
#define ZX_MACHINE48_TAPE_DECK_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine48/machine.h"

struct libspectrum_tape;

namespace machine48 {

// A data block's bytes as the ROM's loader reads them: flag, body, checksum.
struct RomBlock {
  const uint8_t* bytes = nullptr;
  std::size_t length = 0;
  int data_block = -1;  // its number among the data blocks, from 0
};

class TapeDeck : public EarInput {
 public:
  TapeDeck();
  ~TapeDeck() override;
  TapeDeck(const TapeDeck&) = delete;
  TapeDeck& operator=(const TapeDeck&) = delete;

  // Reads the tape from its bytes; `name` is the file's name, whose
  // extension libspectrum takes as a hint for a file with no signature (TAP).
  // False with libspectrum's reason in `error` for a tape it cannot read or
  // one with no data block.
  bool Load(const uint8_t* bytes, std::size_t length, const char* name, std::string* error);

  // The blocks that hold data and the whole tape's playing time.
  int data_blocks() const { return static_cast<int>(heard_.size()); }
  uint64_t length() const { return length_; }

  // The PLAY key, at `time`.
  void Start(uint64_t time);
  bool Level(uint64_t time) override;
  void Known(const uint64_t* at, std::size_t count) override;
  void Repeated(const uint64_t* at, std::size_t count, uint64_t every, uint64_t times) override;
  // Plays every edge up to `time`. A tape stopped by a block of its own (a
  // TZX stop) starts again when the machine samples the EAR as a loader
  // does: many reads within a frame.
  void Advance(uint64_t time);
  // Started, and no longer playing: played out, or stopped by a block of
  // its own until a loader listens.
  bool quiet() const { return started_ && !playing_; }
  // Played to its end: no edge is left to play. A tape stopped by a block of
  // its own is quiet but has not ended.
  bool ended() const { return ended_; }
  // While quiet: the time of the edge it went quiet at (for a tape played
  // out, its last).
  uint64_t quiet_since() const { return quiet_since_; }
  bool level() const { return level_; }
  // While playing: the time of the next edge, before which level() holds.
  uint64_t next_edge() const { return next_edge_; }

  // Whether data block `n` has been read; how many have been.
  bool read(int n) const { return heard_[static_cast<std::size_t>(n)].read; }
  int blocks_read() const;
  // Of those, the blocks read from their edges, not taken at once.
  int blocks_played() const;

  // The block the ROM's LD-BYTES, called now, would read first, when that
  // is a standard-timing block whose pilot tone still has more than the
  // routine needs to lock on: the block in hand during its pilot, or the
  // next one while the block before it plays its pause. Null bytes
  // otherwise.
  RomBlock NextRomBlock(uint64_t time);
  // Plays that block, in time, to the end of its data as read: the pause
  // after it plays on as usual. Returns the time of the edge that ends its
  // last pulse, which is still to come then.
  uint64_t TakeRomBlock(uint64_t time);

 private:
  struct Heard {
    uint64_t edges = 0;    // the block's edges played so far
    uint64_t samples = 0;  // EAR reads while it played
    uint64_t data_end = 0;
    bool passed = false;
    bool read = false;
    bool taken = false;  // by TakeRomBlock
  };
  void PlayEdge();
  void EndData(int block);
  int DataIndex(int block) const;

  libspectrum_tape* tape_ = nullptr;
  std::vector<int> data_index_;  // libspectrum's block index to data block, or -1
  std::vector<Heard> heard_;
  uint64_t length_ = 0;
  uint64_t next_edge_ = 0;    // time of the next edge
  uint64_t block_start_ = 0;  // time of the first edge of the block playing
  int block_ = 0;             // libspectrum's index of the block playing
  bool playing_ = false;
  bool started_ = false;
  bool ended_ = false;
  bool level_ = false;
  uint64_t quiet_since_ = 0;
  uint64_t window_start_ = 0;  // while stopped: the frame the EAR reads are counted in
  uint32_t window_reads_ = 0;
};

}  // namespace machine48

#endif
