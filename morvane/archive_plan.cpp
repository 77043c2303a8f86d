/*
 * Derives the output path from the input name and lays out an SCL archive as a list of chunks that
 * point at the plan's own buffers and at the image's banks, which are not copied. PlanArchive
 * encodes the directory entries and adds the data in the same file order, so that each entry
 * matches its data. CountMagicFiles must pick the same banks as PlanArchive's loop, because its
 * count is encoded before the bank entries. The plan and the image must stay in place while the
 * chunks are in use.
 */
#include "morvane/archive_plan.h"

#include <cstring>

#include "common/platform.h"

namespace morvane {

namespace {

constexpr char kSclExtension[] = ".scl";

// "game.z80" keeps 4 characters and "game" keeps all 4. A dot at the very start does not count, so
// ".z80" is kept whole and becomes ".z80.scl".
std::size_t KeptLength(const char* input_name) {
  const char* dot = std::strrchr(input_name, '.');
  return dot != nullptr && dot != input_name ? static_cast<std::size_t>(dot - input_name)
                                             : std::strlen(input_name);
}

// The range test comes first, so BankIsEmpty is asked only about bank numbers from 0 to kBankCount
// - 1.
bool IsWrittenBank(const MemoryImage& image, int bank) {
  return bank >= 0 && bank < kBankCount && !BankIsEmpty(image, bank);
}

}  // namespace

std::size_t OutputPathSize(const char* input_name) {
  // sizeof includes the terminator: "game.z80" needs 4 + 5 = 9 bytes. MakeOutputPath copies the
  // same 5 bytes, which ends the string.
  return KeptLength(input_name) + sizeof kSclExtension;
}

void MakeOutputPath(const char* input_name, char* out) {
  const std::size_t kept = KeptLength(input_name);
  std::memcpy(out, input_name, kept);
  std::memcpy(out + kept, kSclExtension, sizeof kSclExtension);
}

int CountMagicFiles(const MemoryImage& image, scl::Form form) {
  if (form != scl::Form::k128) return 1;
  int k = 0;
  // The first kWindowCount places of the page order belong to the main magic file, so the count of
  // bank files starts after them. Three written banks there give 3 + 2 = 5 files.
  for (int i = kWindowCount; i < kPageOrderSize; ++i) {
    if (IsWrittenBank(image, image.page_order[static_cast<std::size_t>(i)])) ++k;
  }
  // The paging file is written even without a bank file: TR-DOS restores a
  // set without one as a 48 KB machine, whatever the port held.
  return k + 2;
}

void PlanArchive(const Z80Header& h, const MemoryImage& image, const char* output_path,
                 uint16_t frame_start, ArchivePlan& plan) {
  const scl::Form form = MagicForm(h);
  const bool im2 = IsInterruptMode2(h);
  const char* base = zx::BaseName(output_path);
  const int files = CountMagicFiles(image, form);
  auto magic_name = [&](char suffix) { return scl::MakeMagicName(base, form, im2, suffix); };

  plan.chunk_count = 0;
  auto add = [&plan](const uint8_t* data, std::size_t size) {
    plan.chunks[plan.chunk_count++] = Chunk{data, size};
  };

  uint8_t* entry = plan.head;
  // The loader is not in `files`, hence the 1 added: with three bank files the count is 5 + 1 = 6.
  scl::EncodeArchiveStart(static_cast<uint8_t>(files + 1), entry);
  entry += scl::kArchiveStartSize;

  const scl::NameBlock main_name = magic_name(scl::kNoSuffix);
  const int n = scl::BuildLoaderSector(main_name.text, plan.loader);
  const uint16_t loader_length = static_cast<uint16_t>(scl::kLoaderBaseLength + n);
  scl::EncodeEntry(scl::MakeLoaderName(base).text, loader_length, loader_length,
                   scl::kLoaderSectors, entry);
  entry += scl::kSclEntrySize;
  // This entry carries the stack pointer after the frame in the place where the loader's entry
  // carries its length.
  scl::EncodeEntry(main_name.text, frame_start, 0, scl::kMainSectors, entry);
  entry += scl::kSclEntrySize;

  add(plan.head, 0);  // its size is known once the entries are in
  add(plan.loader, sizeof plan.loader);
  // The window banks go in even when empty: together they are the data of the one main entry, so
  // leaving one out would shift all that follows.
  for (int w = 0; w < kWindowCount; ++w) {
    add(BankData(image, image.page_order[static_cast<std::size_t>(w)]), zx::kBankSize);
  }
  if (form == scl::Form::k128) {
    for (int i = kWindowCount; i < kPageOrderSize; ++i) {
      const int bank = image.page_order[static_cast<std::size_t>(i)];
      // The same test as in CountMagicFiles; if the two differed, the encoded count would not
      // match the entries.
      if (!IsWrittenBank(image, bank)) continue;
      scl::EncodeEntry(magic_name(static_cast<char>('0' + bank)).text, scl::kBankStart,
                       scl::kBankLength, scl::kBankSectors, entry);
      entry += scl::kSclEntrySize;
      add(BankData(image, bank), zx::kBankSize);
    }
    scl::EncodeEntry(magic_name(scl::kPagingSuffix).text, scl::kPagingStart, scl::kPagingLength,
                     scl::kPagingSectors, entry);
    entry += scl::kSclEntrySize;
    scl::BuildPagingSector(h.bytes[kZ80Port7ffd], plan.paging);
    add(plan.paging, sizeof plan.paging);
  }
  // `entry` now stands just past the last entry, so the first chunk covers only the part of `head`
  // in use: the archive start and two entries in the 48 KB form.
  plan.chunks[0].size = static_cast<std::size_t>(entry - plan.head);
}

}  // namespace morvane
