// The installed tree, the Debian package and the manual pages, as a user
// or a packager meets them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace {

using zxtest::Describe;
using zxtest::RunProgram;
using zxtest::RunResult;
using zxtest::TempDir;

// cmake, cpack, dpkg-deb and the formatters run here: no memory checker.
const void* const kNoWrapper = zxtest::RunToolsUnwrapped();

std::vector<std::string> InstalledPrograms() {
  std::vector<std::string> names;
  std::istringstream list(ZX_INSTALLED_PROGRAMS);
  for (std::string name; std::getline(list, name, ',');) {
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

const std::map<std::string, std::string> kUsage = {
    {"morvane", "morvane snapshot.Z80\n"},
    {"tessolk", "tessolk snapshot.SNA\n"},
    {"quillet", "Usage : quillet file1.tap [file2.tap ...]\n\tcreates TRD file[s] file1.trd ...\n"},
    {"trdboot", "usage: trdboot IMAGE.trd...\n"},
    {"tapesnap", "usage: tapesnap [--machine 48|128] [--rom FILE] TAPE...\n"},
    {"tapedisk", "usage: tapedisk [--rom FILE] [--snapshot] [--collection NAME] TAPE...\n"},
};

// Every file under `root` (directories left out), as absolute paths of an
// installed tree whose top is `root`.
std::vector<std::string> Tree(const std::string& root) {
  std::vector<std::string> files;
  for (const std::string& path : zxtest::ListTree(root)) files.push_back("/" + path);
  return files;
}

// What an install under `prefix` must hold, and nothing else: the Linux
// programs, their pages (compressed when gzip was there), the README, the
// copyright file and the changelog.
const bool kCompressed = std::string(ZX_GZIP) != "";

std::vector<std::string> ExpectedTree(const std::string& prefix) {
  std::vector<std::string> files;
  for (const std::string& p : InstalledPrograms()) files.push_back(prefix + "/bin/" + p);
  const std::string doc = prefix + "/share/doc/zx-trdos-tools/";
  files.push_back(doc + "README.md");
  files.push_back(doc + (kCompressed ? "changelog.gz" : "changelog"));
  files.push_back(doc + "copyright");
  for (const std::string& p : InstalledPrograms()) {
    files.push_back(prefix + "/share/man/man1/" + p + (kCompressed ? ".1.gz" : ".1"));
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The bytes of an installed document, uncompressed.
std::string Document(const std::string& path) {
  if (!kCompressed || !zxtest::EndsWith(path, ".gz")) {
    const zxtest::Bytes bytes = zxtest::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
  }
  TempDir cwd;
  const RunResult r = RunProgram(ZX_GZIP, {"-dc", path}, cwd.path());
  EXPECT_EQ(r.status, 0) << Describe(r);
  return r.out;
}

std::string SourceFile(const std::string& relative) {
  const zxtest::Bytes bytes = zxtest::ReadFile(std::string(ZX_SOURCE_DIR) + "/" + relative);
  return std::string(bytes.begin(), bytes.end());
}

// The installed programs run and say how to use them; the pages are the
// ones in the source tree, the copyright file carries the licence and the
// changelog the release notes.
void CheckInstalledFiles(const std::string& root, const std::string& prefix) {
  for (const std::string& p : InstalledPrograms()) {
    SCOPED_TRACE(p);
    const std::string bin = root + prefix + "/bin/" + p;
    struct stat st;
    ASSERT_EQ(stat(bin.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0111, 0111u) << "not executable by everyone";
    TempDir cwd;
    const RunResult r = RunProgram(bin, {}, cwd.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kUsage.at(p));
    EXPECT_EQ(Document(root + prefix + "/share/man/man1/" + p + (kCompressed ? ".1.gz" : ".1")),
              SourceFile("man/" + p + ".1"));
  }
  const std::string doc = root + prefix + "/share/doc/zx-trdos-tools/";
  const std::string copyright = Document(doc + "copyright");
  EXPECT_EQ(copyright.rfind(
                "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0),
            0u);
  EXPECT_NE(copyright.find("\nCopyright: 2026 the zx-trdos-tools authors\nLicense: Expat\n"),
            std::string::npos);
  EXPECT_NE(copyright.find("\n Permission is hereby granted, free of charge,"), std::string::npos);
  const std::string changelog = Document(doc + (kCompressed ? "changelog.gz" : "changelog"));
  EXPECT_EQ(changelog.rfind("zx-trdos-tools (1.0.0) unstable; urgency=medium\n\n  * First release",
                            0),
            0u)
      << changelog;
}

TEST(InstallRules, PutTheProgramsPagesAndReadmeUnderAnyPrefix) {
  ASSERT_FALSE(InstalledPrograms().empty());
  for (const std::string prefix : {"/usr", "/usr/local", "/opt/zx-trdos"}) {
    SCOPED_TRACE(prefix);
    TempDir stage;
    const RunResult r = RunProgram(ZX_ENV,
                                   {"DESTDIR=" + stage.path(), ZX_CMAKE, "--install", ZX_BUILD_DIR,
                                    "--prefix", prefix},
                                   stage.path(), 120);
    ASSERT_EQ(r.status, 0) << Describe(r);
    EXPECT_EQ(Tree(stage.path()), ExpectedTree(prefix));
    CheckInstalledFiles(stage.path(), prefix);
  }
}

// The package that cpack makes from the build, in `out`.
std::string MakePackage(const TempDir& out) {
  const RunResult made = RunProgram(ZX_CPACK,
                                    {"--config", std::string(ZX_BUILD_DIR) + "/CPackConfig.cmake",
                                     "-G", "DEB", "-B", out.path()},
                                    out.path(), 240);
  EXPECT_EQ(made.status, 0) << Describe(made);
  std::vector<std::string> debs;
  for (const std::string& name : zxtest::ListDir(out.path())) {
    if (zxtest::EndsWith(name, ".deb")) debs.push_back(name);
  }
  EXPECT_EQ(debs.size(), 1u);
  return debs.size() == 1 ? out.File(debs[0]) : "";
}

TEST(DebianPackage, InstallsTheProgramsAndPagesUnderUsr) {
  if (std::string(ZX_DPKG_DEB).empty()) ZX_MISSING_TOOLS("dpkg-deb (Debian package dpkg)");
  TempDir out;
  const std::string deb = MakePackage(out);
  ASSERT_NE(deb, "");

  const RunResult fields =
      RunProgram(ZX_DPKG_DEB,
                 {"--field", deb, "Package", "Architecture", "Depends", "Maintainer", "Section"},
                 out.path());
  ASSERT_EQ(fields.status, 0) << Describe(fields);
  EXPECT_NE(fields.out.find("Package: zx-trdos-tools\n"), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find(
                "Maintainer: zx-trdos-tools authors <maintainer@zx-trdos-tools.invalid>\n"),
            std::string::npos)
      << fields.out;
  EXPECT_NE(fields.out.find("Section: otherosfs\n"), std::string::npos) << fields.out;
  const std::size_t depends = fields.out.find("Depends: ");
  ASSERT_NE(depends, std::string::npos) << fields.out;
  const std::string depends_line =
      fields.out.substr(depends, fields.out.find('\n', depends) - depends);
  // The programs carry the C++ runtime inside; only the C library is shared,
  // and tapesnap's two field libraries where it is built.
  EXPECT_NE(depends_line.find("libc6"), std::string::npos) << depends_line;
  const std::vector<std::string> programs = InstalledPrograms();
  if (std::find(programs.begin(), programs.end(), "tapesnap") != programs.end()) {
    EXPECT_NE(depends_line.find("libspectrum8"), std::string::npos) << depends_line;
    EXPECT_NE(depends_line.find("libz80ex1"), std::string::npos) << depends_line;
  }

  TempDir root;
  const RunResult unpacked = RunProgram(ZX_DPKG_DEB, {"--extract", deb, root.path()}, root.path());
  ASSERT_EQ(unpacked.status, 0) << Describe(unpacked);
  EXPECT_EQ(Tree(root.path()), ExpectedTree("/usr"));
  CheckInstalledFiles(root.path(), "/usr");
}

// lintian, as Debian runs it on an upload: no error, no warning.
TEST(DebianPackage, IsCleanForLintian) {
  if (std::string(ZX_LINTIAN).empty()) ZX_MISSING_TOOLS("lintian (Debian package lintian)");
  TempDir out;
  const std::string deb = MakePackage(out);
  ASSERT_NE(deb, "");
  const RunResult r = RunProgram(ZX_LINTIAN, {"--fail-on", "error,warning", deb}, out.path(), 240);
  EXPECT_EQ(r.status, 0) << Describe(r);
  EXPECT_EQ(r.out, "");
}

// Every page of man/, installed or not yet.
TEST(ManualPages, RenderWithoutWarnings) {
  if (std::string(ZX_MANDOC).empty() || std::string(ZX_GROFF).empty()) {
    ZX_MISSING_TOOLS("mandoc and groff (Debian packages mandoc and groff-base)");
  }
  const std::vector<std::string> pages = zxtest::ListDir(std::string(ZX_SOURCE_DIR) + "/man");
  for (const std::string& program : InstalledPrograms()) {
    EXPECT_NE(std::find(pages.begin(), pages.end(), program + ".1"), pages.end())
        << "no manual page of " << program;
  }
  for (const std::string& name : pages) {
    SCOPED_TRACE(name);
    const std::string page = std::string(ZX_SOURCE_DIR) + "/man/" + name;
    TempDir cwd;
    const RunResult lint = RunProgram(ZX_MANDOC, {"-T", "lint", "-W", "warning", page}, cwd.path());
    EXPECT_EQ(lint.status, 0) << Describe(lint);
    EXPECT_EQ(lint.out + lint.err, "");
    const RunResult groff = RunProgram(ZX_GROFF, {"-ww", "-z", "-t", "-man", page}, cwd.path());
    EXPECT_EQ(groff.status, 0) << Describe(groff);
    EXPECT_EQ(groff.out + groff.err, "");
  }
}

}  // namespace
