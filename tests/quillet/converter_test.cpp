// The image writer over staging files made by hand, for the faults that a
// run of the program cannot bring about.
#include "quillet/converter.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "quillet/tape_files.h"
#include "support/run_program.h"

namespace {

using quillet::StagingRecord;
using quillet::TapContext;
using zxtest::Bytes;

class ImageWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(home_, sizeof home_), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    context_.tap_name = "hand.tap";
  }
  void TearDown() override { ASSERT_EQ(chdir(home_), 0); }

  // Stages a code file of `length` declared bytes of which `present` exist.
  void Stage(const char* name, uint16_t length, std::size_t present) {
    StagingRecord r;
    r.valid = 1;
    r.type = 3;
    std::memcpy(r.name, name, std::strlen(name));
    r.length = length;
    Bytes bytes(quillet::kStagingRecordSize);
    quillet::EncodeStagingRecord(r, bytes.data());
    for (std::size_t i = 0; i < present; ++i) bytes.push_back(static_cast<uint8_t>(i + 1));
    const std::string file = quillet::StagingName(context_.staged_count);
    std::snprintf(context_.staging_names[context_.staged_count], quillet::kStagingNameSize, "%s",
                  file.c_str());
    zxtest::WriteFile(dir_.File(file), bytes);
    ++context_.staged_count;
  }

  int Write(std::string* err) {
    testing::internal::CaptureStderr();
    const int result = quillet::WriteTrdImage("hand.trd", context_, work_.data());
    *err = testing::internal::GetCapturedStderr();
    return result;
  }

  zxtest::TempDir dir_;
  char home_[4096];
  TapContext context_;
  std::vector<uint8_t> work_ = std::vector<uint8_t>(quillet::kWorkBufferSize);
};

TEST_F(ImageWriter, ShortDataInAStagingFileIsReported) {
  Stage("first", 300, 300);
  Stage("second", 100, 50);
  std::string err;
  EXPECT_EQ(Write(&err), -1);
  EXPECT_EQ(err, "_ZX0001_.@@@: Input/output error\n");
  // Track 0 and the first file's two sectors, nothing after them.
  EXPECT_EQ(zxtest::ReadFile(dir_.File("hand.trd")).size(), 4096u + 512u);
}

TEST_F(ImageWriter, ShortRecordInAStagingFileIsReported) {
  Stage("first", 3, 3);
  zxtest::WriteFile(dir_.File("_ZX0000_.@@@"), Bytes{1, 3, 'x'});
  std::string err;
  EXPECT_EQ(Write(&err), -1);
  EXPECT_EQ(err, "_ZX0000_.@@@: Input/output error\n");
  EXPECT_EQ(zxtest::ReadFile(dir_.File("hand.trd")).size(), 0u);
}

TEST_F(ImageWriter, MissingStagingFileIsReported) {
  Stage("first", 3, 3);
  Stage("second", 3, 3);
  ASSERT_EQ(unlink(dir_.File("_ZX0001_.@@@").c_str()), 0);
  std::string err;
  EXPECT_EQ(Write(&err), -1);
  EXPECT_EQ(err, "_ZX0001_.@@@: No such file or directory\n");
  EXPECT_EQ(zxtest::ReadFile(dir_.File("hand.trd")).size(), 16u);
}

TEST_F(ImageWriter, NothingStagedCreatesNothing) {
  std::string err;
  EXPECT_EQ(Write(&err), 0);
  EXPECT_EQ(err, "");
  EXPECT_FALSE(zxtest::FileExists(dir_.File("hand.trd")));
}

}  // namespace
