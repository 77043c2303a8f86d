// The image writer over staging files made by hand, for the faults that a
// run of the program cannot bring about. A failure leaves no image behind.
#include "quillet/converter.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "quillet/staging.h"
#include "support/run_program.h"

namespace {

using quillet::StagingList;
using quillet::StagingRecord;
using zxtest::Bytes;

class ImageWriter : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(home_, sizeof home_), nullptr);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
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
    const std::string file = quillet::StagingName(staging_.count);
    std::snprintf(staging_.names[staging_.count], quillet::kStagingNameSize, "%s", file.c_str());
    zxtest::WriteFile(dir_.File(file), bytes);
    ++staging_.count;
  }

  // An image of an earlier run under the name being written.
  void PutOldImage() { zxtest::WriteFile(dir_.File("hand.trd"), std::string("old image")); }

  // A failed write leaves the earlier image as it was and no other file
  // beside the staging files.
  void ExpectOldImageKept() {
    EXPECT_EQ(zxtest::ReadFile(dir_.File("hand.trd")),
              Bytes({'o', 'l', 'd', ' ', 'i', 'm', 'a', 'g', 'e'}));
    std::vector<std::string> expected = {"hand.trd"};
    for (int k = 0; k < staging_.count; ++k) {
      if (zxtest::FileExists(dir_.File(quillet::StagingName(k))))
        expected.push_back(quillet::StagingName(k));
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(zxtest::ListDir(dir_.path()), expected);
  }

  // Writes the image with standard error sent to a file outside the scratch
  // directory for the call; `err` gets what was written there.
  int Write(std::string* err) {
    zxtest::TempDir streams;
    const std::string path = streams.File("stderr");
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(file, 0);
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(file, 2);
    close(file);
    const int result = quillet::WriteTrdImage("hand.trd", "hand.tap", staging_, work_.data());
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    const Bytes text = zxtest::ReadFile(path);
    err->assign(text.begin(), text.end());
    return result;
  }

  zxtest::TempDir dir_;
  char home_[4096];
  StagingList staging_;
  std::vector<uint8_t> work_ = std::vector<uint8_t>(quillet::kWorkBufferSize);
};

TEST_F(ImageWriter, ShortDataInAStagingFileIsReported) {
  Stage("first", 300, 300);
  Stage("second", 100, 50);
  PutOldImage();
  std::string err;
  EXPECT_EQ(Write(&err), -1);
  EXPECT_EQ(err, "_ZX0001_.@@@: Input/output error\n");
  ExpectOldImageKept();
}

TEST_F(ImageWriter, ShortRecordInAStagingFileIsReported) {
  Stage("first", 3, 3);
  zxtest::WriteFile(dir_.File("_ZX0000_.@@@"), Bytes{1, 3, 'x'});
  std::string err;
  EXPECT_EQ(Write(&err), -1);
  EXPECT_EQ(err, "_ZX0000_.@@@: Input/output error\n");
  EXPECT_EQ(zxtest::ListDir(dir_.path()), std::vector<std::string>{"_ZX0000_.@@@"});
}

TEST_F(ImageWriter, MissingStagingFileIsReported) {
  Stage("first", 3, 3);
  Stage("second", 3, 3);
  ASSERT_EQ(unlink(dir_.File("_ZX0001_.@@@").c_str()), 0);
  PutOldImage();
  std::string err;
  EXPECT_EQ(Write(&err), -1);
  EXPECT_EQ(err, "_ZX0001_.@@@: No such file or directory\n");
  ExpectOldImageKept();
}

TEST_F(ImageWriter, NothingStagedCreatesNothing) {
  std::string err;
  EXPECT_EQ(Write(&err), 0);
  EXPECT_EQ(err, "");
  EXPECT_FALSE(zxtest::FileExists(dir_.File("hand.trd")));
}

}  // namespace
