// Batches: many runs of one program at once in one directory, as
// `xargs -P8` or `parallel` start them. Each run writes exactly what a lone
// run writes and reports exactly what a lone run reports; no staging or
// temporary file is left. Several rounds, so that an interleaving that
// breaks shows up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "builders/sna_builder.h"
#include "builders/tap_builder.h"
#include "builders/z80_builder.h"
#include "support/run_program.h"

namespace {

using zxtest::Build;
using zxtest::Bytes;
using zxtest::RunResult;

constexpr int kRuns = 8;  // runs at once
constexpr int kRounds = 6;

struct Job {
  std::string input;
  Bytes bytes;
  std::string output;
};

zxtest::RunOutcome LoneRun(const Build& build, const Job& job) {
  return zxtest::RunIn(build, {{job.input, job.bytes}}, {job.input});
}

// Runs every job at once in one directory, `rounds` times, and compares
// each run with a lone run of the same job.
void ExpectBatchEqualsLoneRuns(const Build& build, const std::vector<Job>& jobs,
                               int rounds = kRounds) {
  std::vector<zxtest::RunOutcome> lone;
  for (const Job& job : jobs) {
    lone.push_back(LoneRun(build, job));
    ASSERT_EQ(lone.back().status, 0) << job.input << ": " << lone.back().err;
    ASSERT_FALSE(lone.back().Read(job.output).empty()) << job.input;
  }
  zxtest::TempDir dir;
  std::set<std::string> names;
  for (const Job& job : jobs) {
    zxtest::WriteFile(dir.File(job.input), job.bytes);
    names.insert(job.input);
    names.insert(job.output);
  }
  const std::vector<std::string> expected_files(names.begin(), names.end());
  // Under a memory checker (ZX_TEST_WRAPPER) one round is enough: it looks
  // for memory errors, the plain and sanitizer stages for interleavings.
  if (std::getenv("ZX_TEST_WRAPPER") != nullptr) rounds = 1;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (const Job& job : jobs) std::remove(dir.File(job.output).c_str());
    std::vector<RunResult> results(jobs.size());
    std::vector<std::thread> runs;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      runs.emplace_back([&, i] {
        results[i] = zxtest::RunProgram(zxtest::ProgramPath(build), {jobs[i].input}, dir.path());
      });
    }
    for (std::thread& run : runs) run.join();
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      SCOPED_TRACE(jobs[i].input);
      EXPECT_EQ(results[i].status, 0);
      EXPECT_EQ(results[i].out, lone[i].out);
      EXPECT_EQ(results[i].err, lone[i].err);
      EXPECT_TRUE(zxtest::ReadFile(dir.File(jobs[i].output)) == lone[i].Read(jobs[i].output));
    }
    EXPECT_EQ(zxtest::ListDir(dir.path()), expected_files);
    if (::testing::Test::HasFailure()) break;  // one broken round says enough
  }
}

// The same input for every run: all write one output name at once, each
// under a temporary name of its own.
void ExpectSameJobBatchEqualsLoneRun(const Build& build, const Job& job) {
  ExpectBatchEqualsLoneRuns(build, std::vector<Job>(kRuns, job), 3);
}

class Batch : public ::testing::TestWithParam<bool> {
 protected:
  Build Of(const char* program) const { return Build{program, GetParam()}; }
};

// Twelve tape files a tape, of different sizes, so that the staging of one
// run spans the staging and image writing of the others.
TEST_P(Batch, QuilletRunsInOneDirectory) {
  std::vector<Job> jobs;
  for (int t = 0; t < kRuns; ++t) {
    zxtest::Tape tape;
    for (int f = 0; f < 12; ++f) {
      const std::size_t size = 1500 + 700 * static_cast<std::size_t>((f * 5 + t) % 12);
      tape.Code("t" + std::to_string(t) + "f" + std::to_string(f),
                zxtest::Payload(size, static_cast<uint8_t>(t * 16 + f)),
                static_cast<uint16_t>(0x6000 + f));
    }
    const std::string name = "tape" + std::to_string(t);
    jobs.push_back({name + ".tap", tape.bytes(), name + ".trd"});
  }
  ExpectBatchEqualsLoneRuns(Of("quillet"), jobs);
  ExpectSameJobBatchEqualsLoneRun(Of("quillet"), jobs[0]);
}

TEST_P(Batch, MorvaneRunsInOneDirectory) {
  std::vector<Job> jobs;
  for (int i = 0; i < kRuns; ++i) {
    const Bytes z80 = [i] {
      const uint16_t bc = static_cast<uint16_t>(0x1000 + i);  // a register of its own
      if (i % 4 == 3) {
        zxtest::Z80Builder z(zxtest::Z80Version::k300);
        return z.Hardware(4).Word(2, bc).Build128(true);
      }
      if (i % 4 == 2) return zxtest::Z80Builder(zxtest::Z80Version::k201).Word(2, bc).Build48(true);
      return zxtest::Z80Builder(zxtest::Z80Version::k145).Word(2, bc).Build145(i % 2 == 0);
    }();
    const std::string name = "game" + std::to_string(i);
    jobs.push_back({name + ".z80", z80, name + ".scl"});
  }
  ExpectBatchEqualsLoneRuns(Of("morvane"), jobs);
  ExpectSameJobBatchEqualsLoneRun(Of("morvane"), jobs[3]);
}

TEST_P(Batch, TessolkRunsInOneDirectory) {
  std::vector<Job> jobs;
  for (int i = 0; i < kRuns; ++i) {
    const std::string name = "snap" + std::to_string(i);
    jobs.push_back({name + ".sna",
                    zxtest::SnaBuilder().Word(1, static_cast<uint16_t>(0x2000 + i)).bytes(),
                    name + ".scl"});
  }
  ExpectBatchEqualsLoneRuns(Of("tessolk"), jobs);
  ExpectSameJobBatchEqualsLoneRun(Of("tessolk"), jobs[0]);
}

INSTANTIATE_TEST_SUITE_P(Builds, Batch, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "dos" : "linux");
});

}  // namespace
