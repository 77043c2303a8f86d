// morvane: a Z80 snapshot to an SCL archive holding a TR-DOS magic set.
// Every check that ends the run stands in this file and reports its own line.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/bytes.h"
#include "common/output_file.h"
#include "common/platform.h"
#include "morvane/archive_plan.h"
#include "morvane/byte_source.h"
#include "morvane/magic_frame.h"
#include "morvane/memory_image.h"
#include "morvane/z80_header.h"
#include "morvane/z80_report.h"
#include "scl/scl_archive.h"

namespace {

using namespace morvane;

// The program-wide state of one run.
struct Program {
  const char* input_name = nullptr;  // the first argument, not owned
  std::FILE* input = nullptr;
  zx::OutputFile output;  // the archive, until it stands under its name
  Z80Header header;
  MemoryImage image;
  char* output_name = nullptr;
  char report[kReportBufferSize] = {};
} g;

void Message(const char* format, ...) __attribute__((format(printf, 1, 2)));
void MessageLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void FatalError(int32_t line, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

void Message(const char* format, ...) {
  if (format == nullptr) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

void MessageLine(const char* format, ...) {
  if (format != nullptr) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
  }
  std::fputs("\n", stderr);
}

void ReleaseAll() {
  if (g.input != nullptr) std::fclose(g.input);
  g.input = nullptr;
  g.output.Discard();
  ReleaseBanks(g.image);
  std::free(g.output_name);
  g.output_name = nullptr;
}

// The module named in the failure prefix: the path it was compiled from
// under the Linux rules, its file name alone under the DOS rules.
const char* ModuleName() {
  const char* name = __FILE__;
  if (!zx::kDosRules) return name;
  for (const char* p = __FILE__; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\' || *p == ':') name = p + 1;
  }
  return name;
}

void FatalError(int32_t line, const char* format, ...) {
  std::fprintf(stderr, "\nFile %s, line %ld : ", ModuleName(), static_cast<long>(line));
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputs("\n", stderr);
  ReleaseAll();
  std::exit(1);
}

void PrintReport() { MessageLine("%s", BuildReport(g.header, g.report)); }

// Opens and closes the progress line of each loaded memory block.
class ProgressLines : public BlockObserver {
 public:
  void BlockStarted(int bank, bool compressed) override {
    Message("RAM page %d reading %s...", bank, compressed ? "and decompressing " : "");
  }
  void BlockDone() override { MessageLine(" done"); }
};

void LoadMemoryImage(FileSource& in) {
  const Z80Header& h = g.header;
  for (int bank = 0; bank < kBankCount; ++bank) {
    if (FormHasBank(h, bank) && !AllocBank(g.image, bank)) FatalError(__LINE__, "Memory problem");
  }
  g.image.page_order = MakePageOrder(CanMagic128(h), h.bytes[kZ80Port7ffd]);

  // The header came through `in`: a seek to the data start stays in its chunk.
  in.Seek(MemoryDataStart(h));
  if (IsVersion145(h) && !IsCompressed145(h)) {
    if (!ReadPlain145(in, g.image)) FatalError(__LINE__, "Cannot read %s", g.input_name);
  } else if (IsVersion145(h)) {
    const ReadStatus status = DecodeCompressed145(in, g.image);
    if (status == ReadStatus::kEndOfFile) FatalError(__LINE__, "Unexpected EOF");
  } else {
    ProgressLines progress;
    const ReadResult r = ReadMemoryBlocks(in, h.file_length, MemoryDataStart(h), g.image, progress);
    if (r.status == ReadStatus::kBlockHeaderCut) FatalError(__LINE__, "Unexpected EOF");
    if (r.status == ReadStatus::kStoredBlockCut) FatalError(__LINE__, "Unexpected EOF");
    if (r.status == ReadStatus::kRunCut) FatalError(__LINE__, "Unexpected EOF");
    if (r.status == ReadStatus::kBankOverflow) FatalError(__LINE__, "Bank %d overflow !", r.bank);
  }
  // The image is complete: the input is closed in every layout, so that an
  // output path naming the input itself (x.scl) replaces it safely.
  std::fclose(g.input);
  g.input = nullptr;
}

// Reopens the written archive for reading and appending, adds the sum of
// all its bytes and puts the archive under its name.
void AppendChecksum(const ArchivePlan& plan) {
  const char* path = g.output_name;
  if (!g.output.Reopen("a+b")) FatalError(__LINE__, "Cannot open %s", path);
  // The archive's bytes are those of the plan's pieces, written in full
  // before the reopen: they are summed from the pieces, not read back.
  uint32_t sum = 0;
  for (int i = 0; i < plan.chunk_count; ++i) {
    sum = scl::AddToChecksum(sum, plan.chunks[i].data, plan.chunks[i].size);
  }
  // Append mode puts the four bytes after the last one without a seek, as
  // nothing has been read. The sum covers exactly the bytes in the file: a
  // failed write of a piece has ended the run at the flush before the
  // reopen.
  uint8_t tail[scl::kChecksumSize];
  zx::PutLe32(tail, sum);
  g.output.Write(tail, sizeof tail);
  // A failed write or close is a failure, not a truncated archive reported as done.
  if (!g.output.Commit()) FatalError(__LINE__, "Cannot write %s", path);
}

void WriteMagicSet() {
  const Z80Header& h = g.header;
  g.output_name = static_cast<char*>(std::malloc(OutputPathSize(g.input_name)));
  if (g.output_name == nullptr) FatalError(__LINE__, "Memory problem");
  MakeOutputPath(g.input_name, g.output_name);

  const uint16_t sp = StackPointer(h);
  const StackStatus stack = CheckStack(sp);
  if (stack == StackStatus::kInRom) FatalError(__LINE__, "Ooops - stack pointer in ROM :-) ...");
  if (stack == StackStatus::kNoRoom) {
    FatalError(__LINE__,
               "Sorry, but I cannot create magic file for this snapshot (lost space at the stack)");
  }
  const PushResult pushed = PushFrame(g.image, sp, MakeFrame(h));
  if (pushed.status == PushStatus::kHighUnmapped) FatalError(__LINE__, "Internal error !");
  if (pushed.status == PushStatus::kLowUnmapped) FatalError(__LINE__, "Internal error !");

  static ArchivePlan plan;
  PlanArchive(h, g.image, g.output_name, pushed.sp, plan);
  Message("File %s creating ...", g.output_name);
  if (!g.output.Open(g.output_name, "w+b", zx::kUnbuffered))
    FatalError(__LINE__, "Cannot open %s", g.output_name);
  // The pieces leave in one write, straight from the plan and the banks
  // (the stream is unbuffered: nothing waits in it).
  g.output.WritePieces(plan.chunks, plan.chunk_count);
  // A failed write is a failure, not a truncated archive reported as done.
  if (!g.output.Flush()) FatalError(__LINE__, "Cannot write %s", g.output_name);
  AppendChecksum(plan);
  MessageLine(" done");
}

void ConvertSnapshot(FileSource& source) {
  const Z80Header& h = g.header;
  if (IsVersion145(h)) {
    MessageLine("Z80 V1.45 %sdetected", IsCompressed145(h) ? "with compression " : "");
  } else if (IsVersion201(h)) {
    MessageLine("Z80 V2.01 detected.");
  } else if (IsVersion300(h)) {
    MessageLine("Z80 V3.0 detected.");
  } else {
    MessageLine("Unknown or non-standard Z80 snapshot format.");
    return;
  }
  PrintReport();
  if (CanMagic48(h) || CanMagic128(h)) {
    LoadMemoryImage(source);
    WriteMagicSet();
    return;
  }
  MessageLine("I cannot create magic file(s) for this snapshot.");
  PrintReport();
}

int Run(int argc, char** argv) {
  if (argc <= 1 || argv == nullptr || argv[1] == nullptr) {
    MessageLine("morvane snapshot.Z80");
    return 1;
  }
  g.input_name = argv[1];
  g.input = std::fopen(g.input_name, "rb");
  if (g.input == nullptr) FatalError(__LINE__, "Cannot open %s", g.input_name);
  FileSource source(g.input);
  g.header.file_length = zx::FileLength(g.input);
  if (g.header.file_length < kMinFileLength) {
    MessageLine("File %s is not a Z80 snapshot.", g.input_name);
    ReleaseAll();
    return 1;
  }
  const std::size_t wanted = g.header.file_length > static_cast<int32_t>(kHeaderReadSize)
                                 ? kHeaderReadSize
                                 : static_cast<std::size_t>(g.header.file_length);
  if (source.Read(g.header.bytes.data(), wanted) != wanted) {
    FatalError(__LINE__, "Cannot read %s", g.input_name);
  }
  ConvertSnapshot(source);
  ReleaseAll();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Standard error in full buffers: the text of a run leaves in one piece.
  // Nothing goes to standard output, so no order between the two is at
  // stake; std::exit in FatalError and the return below flush it, so that
  // nothing printed is lost, the failure's message after all before it.
  std::setvbuf(stderr, nullptr, _IOFBF, 0);
  const int status = Run(argc, argv);
  std::fflush(stderr);
  return status;
}
