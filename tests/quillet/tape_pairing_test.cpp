/*
 * Feeds sequences of tape events to quillet's block pairing and writes each returned step as a
 * word, so that a whole sequence is compared as one string. The pairing object and the TapState
 * live through a sequence, so a step depends on the blocks before it. The other two tests call
 * MakeUpHeader directly and check the record it leaves, above all the name built from a counter
 * that goes on from call to call.
 */
#include "quillet/tape_pairing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "builders/record_builder.h"
#include "quillet/messages.h"

namespace {

using quillet::PairingStep;
using quillet::StagingRecord;
using quillet::TapState;
using zxtest::Record;

// One block as the pairing sees it: a header declaring `length`, or a data
// block of `length` payload bytes, or the end.
struct Event {
  // 0 marks a header and 255 a data block; the tables use 1 for the end and -1 for a fault, and
  // both must give kStop.
  int result;
  uint16_t length;
};

std::string Steps(const std::vector<Event>& events) {
  TapState tap;
  quillet::Pairing pairing;
  std::string steps;
  for (const Event& e : events) {
    if (e.result == 0) {
      tap.record = Record(0, "hdr", e.length, 1);
    } else {
      tap.payload_length = e.length;
    }
    switch (quillet::PairBlock(pairing, e.result, tap)) {
      case PairingStep::kWait:
        steps += "wait ";
        break;
      case PairingStep::kComplete:
        // The name tells where the record came from: "hdr" was set by this loop, while a made-up
        // name starts with 's' or 'c'.
        steps += std::string(tap.record.name[0] == 'h' ? "file " : "made-up ");
        tap.record.valid = 0;
        break;
      case PairingStep::kLengthMismatch:
        steps += "mismatch ";
        break;
      case PairingStep::kStop:
        steps += "stop ";
        break;
    }
  }
  return steps;
}

TEST(Pairing, FollowsItsStateTable) {
  const struct {
    const char* name;
    std::vector<Event> events;
    const char* steps;
  } cases[] = {
      {"header and data", {{0, 5}, {255, 5}, {1, 0}}, "wait file stop "},
      {"headerless data", {{255, 5}, {255, 6}}, "made-up made-up "},
      {"second header replaces the first", {{0, 9}, {0, 5}, {255, 5}}, "wait wait file "},
      {"length mismatch drops both", {{0, 100}, {255, 99}, {255, 100}}, "wait mismatch made-up "},
      {"pending header at the end", {{0, 5}, {1, 0}}, "wait stop "},
      {"pending header at a fault", {{0, 5}, {-1, 0}}, "wait stop "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Steps(c.events), c.steps);
  }
}

TEST(MadeUpHeader, ScreenOrCodeWithOneCounter) {
  TapState tap;
  // A leftover value, so that the check for 0 below shows that MakeUpHeader clears the field.
  tap.record.array_name = 0x77;
  const struct {
    uint16_t payload;
    const char* name;
    uint16_t start;
  } blocks[] = {{6912, "screen01  ", 0x4000},
                {100, "code02    ", 0},
                {6911, "code03    ", 0},
                {0, "code04    ", 0},
                {6912, "screen05  ", 0x4000}};
  for (const auto& b : blocks) {
    SCOPED_TRACE(b.name);
    tap.payload_length = b.payload;
    quillet::MakeUpHeader(tap);
    const StagingRecord& r = tap.record;
    EXPECT_EQ(r.valid, 1);
    EXPECT_EQ(r.type, 3);
    // Eleven bytes take in the literal's terminator, so a zero byte must follow the ten
    // characters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.name), 11), std::string(b.name, 11));
    EXPECT_EQ(r.length, b.payload);
    EXPECT_EQ(r.param1, b.start);
    EXPECT_EQ(r.param2, 0x8000);
    EXPECT_EQ(r.array_name, 0);
  }
}

TEST(MadeUpHeader, PastFFTheNameTakesElevenCharacters) {
  TapState tap;
  tap.payload_length = 1;
  const struct {
    uint16_t count_before;
    // The counter goes up before it is printed in hexadecimal with at least two digits: 0xFF gives
    // 100, and 0xFFFF wraps in 16 bits to 00.
    const char* shown;
  } cases[] = {{0xFE, "codeFF    "},
               {0xFF, "code100    "},
               {0x0FFF, "code1000   "},
               {0xFFFF, "code00    "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    tap.headerless_count = c.count_before;
    quillet::MakeUpHeader(tap);
    EXPECT_EQ(quillet::DisplayName(tap.record), c.shown);
  }
}

}  // namespace
