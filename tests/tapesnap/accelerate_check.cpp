// tapesnap_accelerate_check ROM TAPE...: loads each tape with the edge loops
// run at once and without, and says whether the two runs ended alike: the
// stop, the snapshot's bytes, the time, the blocks read. Prints a line a
// tape: same or DIFFER, the tape, the emulated seconds, the wall seconds
// of the run without and with, the two rates (emulated over wall seconds),
// the blocks read from their edges out of the tape's data blocks, and for
// the load alone (from power on to the emulated second in which the last
// block read was taken) its emulated seconds and its rate with the loops
// run at once; exits
// 1 when any pair differs. The machine is the ROM's: a 48K for 16384
// bytes, a 128 for 32768. A tool for real tapes, which are not ours to
// keep in the tests.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "machine48/z80_snapshot.h"
#include "support/run_program.h"
#include "tapesnap/session.h"

namespace {

struct Run {
  tapesnap::Result result;
  std::vector<uint8_t> z80;
  double seconds = 0;
  uint64_t load_tstates = 0;  // to the progress report that first showed the last block read
  double load_seconds = 0;
};

// The time at which the count of blocks read last went up, as the run's
// progress shows it about once an emulated second.
class LoadClock : public tapesnap::Progress {
 public:
  explicit LoadClock(std::chrono::steady_clock::time_point start) : start_(start) {}
  void Show(int blocks_read, int, uint64_t tstates) override {
    if (blocks_read <= blocks_read_) return;
    blocks_read_ = blocks_read;
    tstates_ = tstates;
    seconds_ = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  uint64_t tstates() const { return tstates_; }
  double seconds() const { return seconds_; }

 private:
  std::chrono::steady_clock::time_point start_;
  int blocks_read_ = 0;
  uint64_t tstates_ = 0;
  double seconds_ = 0;
};

Run Load(const zxtest::Bytes& rom, const zxtest::Bytes& tape, const std::string& name,
         bool accelerate) {
  tapesnap::Options options;
  options.accelerate = accelerate;
  if (rom.size() == machine48::kRom128Size) options.model = machine48::Model::k128;
  Run run;
  const auto start = std::chrono::steady_clock::now();
  LoadClock clock(start);
  options.progress = &clock;
  run.result = tapesnap::LoadTape(rom.data(), tape.data(), tape.size(), name.c_str(), options);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.load_tstates = clock.tstates();
  run.load_seconds = clock.seconds();
  std::string error;
  if (!run.result.ram.empty()) tapesnap::WriteSnapshot(run.result, &run.z80, &error);
  return run;
}

bool Alike(const Run& a, const Run& b) {
  const tapesnap::Result& x = a.result;
  const tapesnap::Result& y = b.result;
  return a.z80 == b.z80 && x.stop == y.stop && x.ram == y.ram && x.tstates == y.tstates &&
         x.blocks_read == y.blocks_read && x.blocks_played == y.blocks_played &&
         x.unread == y.unread && x.limit == y.limit && x.reset_from == y.reset_from &&
         x.report == y.report && x.report_line == y.report_line &&
         x.report_statement == y.report_statement && x.registers.pc == y.registers.pc &&
         x.registers.r == y.registers.r && x.registers.af == y.registers.af;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: tapesnap_accelerate_check ROM TAPE...\n", stderr);
    return 2;
  }
  const zxtest::Bytes rom = zxtest::ReadFile(argv[1]);
  if (rom.size() != machine48::kRomSize && rom.size() != machine48::kRom128Size) {
    std::fprintf(stderr, "%s: not a 16384-byte or 32768-byte ROM\n", argv[1]);
    return 2;
  }
  int status = 0;
  for (int k = 2; k < argc; ++k) {
    const zxtest::Bytes tape = zxtest::ReadFile(argv[k]);
    const Run fast = Load(rom, tape, argv[k], true);
    const Run slow = Load(rom, tape, argv[k], false);
    const bool alike = Alike(fast, slow);
    if (!alike) status = 1;
    const double emulated = static_cast<double>(slow.result.tstates) /
                            static_cast<double>(slow.result.tstates_per_second);
    const double load = static_cast<double>(fast.load_tstates) /
                        static_cast<double>(fast.result.tstates_per_second);
    std::printf("%s\t%s\t%.2f\t%.3f\t%.3f\t%.0f\t%.0f\t%d/%d\t%.2f\t%.0f\n",
                alike ? "same" : "DIFFER", argv[k], emulated, slow.seconds, fast.seconds,
                emulated / slow.seconds, emulated / fast.seconds, fast.result.blocks_played,
                fast.result.blocks, load, fast.load_seconds > 0 ? load / fast.load_seconds : 0.0);
    std::fflush(stdout);
  }
  return status;
}
