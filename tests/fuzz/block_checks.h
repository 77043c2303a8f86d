// The memory blocks of a fuzzed snapshot start and end in turn, each for a
// bank that has a buffer.
#ifndef ZX_TESTS_FUZZ_BLOCK_CHECKS_H
#define ZX_TESTS_FUZZ_BLOCK_CHECKS_H

#include "fuzz_check.h"
#include "morvane/memory_image.h"

namespace zxfuzz {

class Blocks : public morvane::BlockObserver {
 public:
  explicit Blocks(const morvane::MemoryImage& image) : image_(image) {}
  void BlockStarted(int bank, bool) override {
    FUZZ_CHECK(!open_);
    FUZZ_CHECK(morvane::BankData(image_, bank) != nullptr);
    open_ = true;
  }
  void BlockDone() override {
    FUZZ_CHECK(open_);
    open_ = false;
  }
  bool open() const { return open_; }

 private:
  const morvane::MemoryImage& image_;
  bool open_ = false;
};

}  // namespace zxfuzz

#endif
