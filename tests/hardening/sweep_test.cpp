// Truncation and corruption sweeps over valid inputs of every kind: every
// run must end within a second (of processor time) with status 0 or 1 and
// no signal; status 0
// leaves a whole archive or image (or a refusal that creates none), status 1
// a message and no archive or staging file.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "output_checks.h"
#include "seeds.h"
#include "support/run_program.h"

namespace {

using zxtest::Build;
using zxtest::Bytes;
using zxtest::Seed;

// A run may take a second of processor time; the wall-clock deadline only
// stops a hang, and leaves room for a loaded machine.
constexpr double kCpuLimit = 1.0;      // seconds
constexpr double kRunDeadline = 10.0;  // seconds
constexpr std::size_t kFailuresShown = 12;
constexpr std::size_t kDataSamples = 32;  // changed bytes spread over the data

struct SweepCase {
  Build build;
  Seed seed;
};

void PrintTo(const SweepCase& c, std::ostream* os) {
  *os << zxtest::BuildName(c.build) << " " << c.seed.name;
}

std::string CaseName(const ::testing::TestParamInfo<SweepCase>& info) {
  std::string name = zxtest::BuildName(info.param.build) + "_" + info.param.seed.name;
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
      '_');
  return name;
}

// Every swept seed on the Linux build; the DOS rules change names and texts
// only, so the first swept seed covers the DOS build.
std::vector<SweepCase> CasesFor(const char* program) {
  std::vector<SweepCase> cases;
  for (const Seed& seed : zxtest::SeedsFor(program)) {
    if (!seed.swept) continue;
    if (cases.empty()) cases.push_back({Build{program, true}, seed});
    cases.push_back({Build{program, false}, seed});
  }
  return cases;
}

// Where a file's structure lies: offsets to change exhaustively (length
// words, flags, headers) and boundaries near which every prefix is tried.
struct Layout {
  std::set<std::size_t> key;
  std::set<std::size_t> boundaries;
  void Key(std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) key.insert(i);
  }
};

uint16_t Le16(const Bytes& b, std::size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

Layout SnaLayout() {
  Layout layout;
  layout.Key(0, 27);
  layout.boundaries = {27};
  return layout;
}

Layout Z80Layout(const Bytes& b) {
  Layout layout;
  layout.Key(0, std::min<std::size_t>(b.size(), 30));
  layout.boundaries = {30};
  if (b.size() < 32) return layout;
  if (b[6] != 0 || b[7] != 0) {  // version 1.45: one image after the header
    if (b[12] & 0x20) layout.boundaries.insert(b.size() - 4);  // end marker
    return layout;
  }
  const std::size_t data = 32 + Le16(b, 30);
  layout.Key(30, std::min(b.size(), data));
  layout.boundaries.insert({32, data});
  for (std::size_t at = data; at + 3 <= b.size();) {
    const uint16_t length = Le16(b, at);
    layout.Key(at, at + 3);
    layout.boundaries.insert({at, at + 3});
    at += 3 + (length == 0xFFFF ? 16384 : length);
  }
  return layout;
}

Layout TapLayout(const Bytes& b) {
  Layout layout;
  std::size_t at = 0;
  for (; at + 2 <= b.size();) {
    const std::size_t n = Le16(b, at);
    layout.boundaries.insert({at, at + 2, at + 3});
    layout.Key(at, std::min(b.size(), at + 3));
    if (n == 19 && at + 2 < b.size() && b[at + 2] == 0)
      layout.Key(at + 2, std::min(b.size(), at + 21));
    if (n > 0 && at + 1 + n < b.size()) layout.Key(at + 1 + n, at + 2 + n);  // checksum
    at += 2 + n;
  }
  layout.boundaries.insert(at);
  return layout;
}

Layout LayoutOf(const Seed& seed) {
  if (seed.program == "tessolk") return SnaLayout();
  if (seed.program == "morvane") return Z80Layout(seed.bytes);
  return TapLayout(seed.bytes);
}

// Processor time of the children that have been waited for, this process's
// program runs, one at a time.
double ChildrenCpuSeconds() {
  rusage usage;
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::string Stem(const std::string& name) { return name.substr(0, name.rfind('.')); }

// Runs one program on many variants of its input and keeps what went wrong.
class Sweeper {
 public:
  explicit Sweeper(const SweepCase& c)
      : build_(c.build),
        input_name_(c.seed.name),
        output_name_(Stem(c.seed.name) +
                     (c.build.program == std::string("quillet") ? ".trd" : ".scl")) {}

  // `valid`: the input is one that the program must take with status 0.
  void Try(const std::string& what, const Bytes& input, bool valid = false) {
    ++runs_;
    const double cpu_before = ChildrenCpuSeconds();
    const zxtest::RunOutcome r =
        zxtest::RunIn(build_, {{input_name_, input}}, {input_name_}, kRunDeadline);
    const double cpu = ChildrenCpuSeconds() - cpu_before;
    std::string problem = Judge(r);
    if (problem.empty() && cpu > kCpuLimit)
      problem = "took " + std::to_string(cpu) + " s of processor time";
    if (problem.empty() && valid && r.status != 0) problem = "a valid input ended with status 1";
    if (!problem.empty()) {
      if (failures_.size() < kFailuresShown)
        failures_.push_back(what + ": " + problem + "\n" + r.err);
      ++failed_;
    }
  }

  void ExpectNoFailure() const {
    ::testing::Test::RecordProperty("runs", static_cast<int>(runs_));
    std::string text;
    for (const std::string& f : failures_) text += f + "\n";
    EXPECT_EQ(failed_, 0u) << failed_ << " of " << runs_ << " runs went wrong; the first:\n"
                           << text;
  }

 private:
  std::string Judge(const zxtest::RunOutcome& r) const {
    if (r.timed_out) return "no end within " + std::to_string(kRunDeadline) + " s";
    if (r.signal != 0) return "ended by signal " + std::to_string(r.signal);
    if (r.status != 0 && r.status != 1) return "status " + std::to_string(r.status);
    if (!zxtest::StagingFilesIn(r.Names()).empty()) return "a staging file was left behind";
    const bool quillet = build_.program == std::string("quillet");
    const bool morvane = build_.program == std::string("morvane");
    const bool made = r.files.count(output_name_) != 0;
    if (r.status == 1) {
      if (r.err.empty()) return "status 1 without a message";
      if (made && !quillet) return "status 1 but an archive was left";
      return "";
    }
    if (made) {
      const zxtest::Bytes bytes = r.Read(output_name_);
      const std::string problem = quillet ? zxtest::TrdProblem(bytes) : zxtest::SclProblem(bytes);
      return problem.empty() ? "" : "status 0 with a broken output: " + problem;
    }
    if (quillet) return r.out.empty() ? "" : "tape files listed but no image written";
    if (morvane) {
      const bool refused =
          r.err.find("Unknown or non-standard Z80 snapshot format.\n") != std::string::npos ||
          r.err.find("I cannot create magic file(s) for this snapshot.\n") != std::string::npos;
      return refused ? "" : "status 0 without an archive or a refusal";
    }
    return "status 0 without an archive";
  }

  Build build_;
  std::string input_name_;
  std::string output_name_;
  std::size_t runs_ = 0;
  std::size_t failed_ = 0;
  std::vector<std::string> failures_;
};

// Every length of a file up to 1200 bytes. Of a longer one: every length up to 64,
// every length within 8 bytes of a boundary, every 1/64 of the file, the
// last 16 lengths. Then two over-long files.
void SweepPrefixes(const SweepCase& c) {
  const Bytes& whole = c.seed.bytes;
  const Layout layout = LayoutOf(c.seed);
  std::set<std::size_t> lengths;
  for (std::size_t n = 0; n <= std::max<std::size_t>(64, whole.size() <= 1200 ? whole.size() : 0);
       ++n) {
    lengths.insert(n);
  }
  for (std::size_t b : layout.boundaries) {
    for (std::size_t n = b < 8 ? 0 : b - 8; n <= b + 8; ++n) lengths.insert(n);
  }
  const std::size_t stride = std::max<std::size_t>(1, whole.size() / 64);
  for (std::size_t n = 0; n < whole.size(); n += stride) lengths.insert(n);
  for (std::size_t n = whole.size() < 16 ? 0 : whole.size() - 16; n < whole.size(); ++n)
    lengths.insert(n);
  Sweeper sweeper(c);
  for (std::size_t n : lengths) {
    if (n >= whole.size()) continue;
    sweeper.Try("prefix of " + std::to_string(n) + " bytes",
                Bytes(whole.begin(), whole.begin() + static_cast<long>(n)));
  }
  Bytes longer = whole;
  longer.push_back(0x5A);
  sweeper.Try("one byte appended", longer);
  longer.resize(whole.size() + 4096, 0xED);
  sweeper.Try("4096 bytes appended", longer);
  sweeper.ExpectNoFailure();
}

// Each key offset takes 00, FF and its value with bit 0 or bit 7 flipped;
// sampled data offsets take their complement and ED.
void SweepChanges(const SweepCase& c) {
  const Bytes& whole = c.seed.bytes;
  const Layout layout = LayoutOf(c.seed);
  Sweeper sweeper(c);
  auto change = [&](std::size_t at, std::initializer_list<int> values) {
    std::set<uint8_t> tried;
    for (int v : values) {
      const uint8_t value = static_cast<uint8_t>(v);
      if (value == whole[at] || !tried.insert(value).second) continue;
      Bytes changed = whole;
      changed[at] = value;
      char what[64];
      std::snprintf(what, sizeof what, "byte %zu set to %02X", at, value);
      sweeper.Try(what, changed);
    }
  };
  for (std::size_t at : layout.key) {
    if (at < whole.size()) change(at, {0x00, 0xFF, whole[at] ^ 0x01, whole[at] ^ 0x80});
  }
  const std::size_t stride = std::max<std::size_t>(1, whole.size() / kDataSamples);
  for (std::size_t at = stride / 2; at < whole.size(); at += stride) {
    if (layout.key.count(at) == 0) change(at, {whole[at] ^ 0xFF, 0xED});
  }
  sweeper.ExpectNoFailure();
}

class Sweep : public ::testing::TestWithParam<SweepCase> {
 protected:
  void SetUp() override {
    if (std::getenv("ZX_TEST_WRAPPER") != nullptr)
      GTEST_SKIP() << "sweeps do not run under a wrapper";
  }
};

TEST_P(Sweep, EveryPrefixEndsCleanly) { SweepPrefixes(GetParam()); }
TEST_P(Sweep, SingleByteChangesEndCleanly) { SweepChanges(GetParam()); }

// The fuzzing corpus is only worth its name when every seed goes through.
TEST(FuzzSeeds, EverySeedIsTakenWithStatusZero) {
  for (const Seed& seed : zxtest::FuzzSeeds()) {
    SCOPED_TRACE(seed.program + "/" + seed.name);
    Sweeper sweeper({Build{seed.program.c_str(), false}, seed});
    sweeper.Try("the seed itself", seed.bytes, true);
    sweeper.ExpectNoFailure();
  }
}

INSTANTIATE_TEST_SUITE_P(Tessolk, Sweep, ::testing::ValuesIn(CasesFor("tessolk")), CaseName);
INSTANTIATE_TEST_SUITE_P(Morvane, Sweep, ::testing::ValuesIn(CasesFor("morvane")), CaseName);
INSTANTIATE_TEST_SUITE_P(Quillet, Sweep, ::testing::ValuesIn(CasesFor("quillet")), CaseName);

}  // namespace
