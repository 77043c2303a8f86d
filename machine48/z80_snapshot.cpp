#include "machine48/z80_snapshot.h"

#include <libspectrum.h>

#include <cstring>

#include "common/bytes.h"
#include "machine48/library.h"

namespace machine48 {
namespace {

// libspectrum's pages of a 48K machine: 5 at 0x4000, 2 at 0x8000, 0 at 0xC000.
constexpr int kPages[3] = {5, 2, 0};

// The registers that go into the snapshot as they are: libspectrum's
// setter and the field.
template <typename Value, typename Field>
struct Setter {
  void (*set)(libspectrum_snap*, Value);
  Field Registers::*field;
};
// Words and bytes need a table each, since the setters differ in their value type. A field in
// neither table reaches the snapshot only if WriteZ80 sets it itself, as it does for AF, AF' and
// the halted flag.
const Setter<libspectrum_word, uint16_t> kWordFields[] = {
    {libspectrum_snap_set_bc, &Registers::bc},   {libspectrum_snap_set_de, &Registers::de},
    {libspectrum_snap_set_hl, &Registers::hl},   {libspectrum_snap_set_bc_, &Registers::bc_},
    {libspectrum_snap_set_de_, &Registers::de_}, {libspectrum_snap_set_hl_, &Registers::hl_},
    {libspectrum_snap_set_ix, &Registers::ix},   {libspectrum_snap_set_iy, &Registers::iy},
    {libspectrum_snap_set_sp, &Registers::sp},   {libspectrum_snap_set_pc, &Registers::pc},
};
const Setter<libspectrum_byte, uint8_t> kByteFields[] = {
    {libspectrum_snap_set_i, &Registers::i},       {libspectrum_snap_set_r, &Registers::r},
    {libspectrum_snap_set_iff1, &Registers::iff1}, {libspectrum_snap_set_iff2, &Registers::iff2},
    {libspectrum_snap_set_im, &Registers::im},
};

// The registers, the border and the time, as both machines have them.
libspectrum_snap* NewSnap(libspectrum_machine machine, const Registers& r, uint8_t border,
                          uint32_t frame_tstates) {
  InitLibrary();
  libspectrum_snap* snap = libspectrum_snap_alloc();
  libspectrum_snap_set_machine(snap, machine);
  for (const auto& w : kWordFields) w.set(snap, r.*w.field);
  for (const auto& b : kByteFields) b.set(snap, r.*b.field);
  libspectrum_snap_set_a(snap, static_cast<libspectrum_byte>(r.af >> 8));
  libspectrum_snap_set_f(snap, static_cast<libspectrum_byte>(r.af));
  libspectrum_snap_set_a_(snap, static_cast<libspectrum_byte>(r.af_ >> 8));
  libspectrum_snap_set_f_(snap, static_cast<libspectrum_byte>(r.af_));
  libspectrum_snap_set_halted(snap, r.halted ? 1 : 0);
  libspectrum_snap_set_tstates(snap, frame_tstates);
  libspectrum_snap_set_out_ula(snap, border);
  return snap;
}

void SetPage(libspectrum_snap* snap, int page, const uint8_t* bytes) {
  libspectrum_byte* copy = libspectrum_new(libspectrum_byte, zx::kBankSize);
  std::memcpy(copy, bytes, zx::kBankSize);
  libspectrum_snap_set_pages(snap, page, copy);
}

// Writes `snap` and frees it.
bool Write(libspectrum_snap* snap, std::vector<uint8_t>* out, std::string* error) {
  libspectrum_byte* buffer = nullptr;
  std::size_t length = 0;
  int flags = 0;
  const libspectrum_error status = libspectrum_snap_write(&buffer, &length, &flags, snap,
                                                          LIBSPECTRUM_ID_SNAPSHOT_Z80, nullptr, 0);
  libspectrum_snap_free(snap);
  if (status != LIBSPECTRUM_ERROR_NONE) {
    libspectrum_free(buffer);
    *error = "libspectrum cannot write the snapshot";
    return false;
  }
  out->assign(buffer, buffer + length);
  libspectrum_free(buffer);
  return true;
}

}  // namespace

bool WriteZ80(const Snapshot48& s, std::vector<uint8_t>* out, std::string* error) {
  libspectrum_snap* snap = NewSnap(LIBSPECTRUM_MACHINE_48, s.registers, s.border, s.frame_tstates);
  for (int k = 0; k < 3; ++k) SetPage(snap, kPages[k], s.ram + zx::kBankSize * k);
  return Write(snap, out, error);
}

bool WriteZ80(const Snapshot128& s, std::vector<uint8_t>* out, std::string* error) {
  libspectrum_snap* snap = NewSnap(LIBSPECTRUM_MACHINE_128, s.registers, s.border, s.frame_tstates);
  for (int n = 0; n < kBanks; ++n) SetPage(snap, n, s.banks + zx::kBankSize * n);
  libspectrum_snap_set_out_128_memoryport(snap, s.port_7ffd);
  libspectrum_snap_set_out_ay_registerport(snap, s.ay_selected);
  for (int k = 0; k < kAyRegisters; ++k) {
    libspectrum_snap_set_ay_registers(snap, k, s.ay[static_cast<std::size_t>(k)]);
  }
  return Write(snap, out, error);
}

}  // namespace machine48
