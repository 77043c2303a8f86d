# The field's own libraries, as Debian ships them (linked dynamically):
#   libspectrum (libspectrum-dev)  tape and snapshot formats: TZX, PZX,
#                                  compressed and zipped tapes, tape edges;
#   libz80ex (libz80ex-dev)        the Z80 processor.
# Each becomes an imported target when it is found: zx::spectrum, zx::z80ex,
# with ZX_HAVE_LIBSPECTRUM and ZX_HAVE_Z80EX set. Without them the build goes
# on with a warning: quillet's Linux build then reads TAP alone and tapesnap
# is not built. tools/needs.sh (group build) installs both.
find_package(PkgConfig QUIET)
set(ZX_HAVE_LIBSPECTRUM OFF)
set(ZX_HAVE_Z80EX OFF)

if(PKG_CONFIG_FOUND)
  pkg_check_modules(ZX_LIBSPECTRUM QUIET IMPORTED_TARGET libspectrum)
  if(ZX_LIBSPECTRUM_FOUND)
    add_library(zx::spectrum ALIAS PkgConfig::ZX_LIBSPECTRUM)
    set(ZX_HAVE_LIBSPECTRUM ON)
  endif()
endif()
if(NOT ZX_HAVE_LIBSPECTRUM)
  find_path(ZX_LIBSPECTRUM_INCLUDE libspectrum.h)
  find_library(ZX_LIBSPECTRUM_LIBRARY spectrum)
  if(ZX_LIBSPECTRUM_INCLUDE AND ZX_LIBSPECTRUM_LIBRARY)
    add_library(zx_spectrum_imported UNKNOWN IMPORTED)
    set_target_properties(zx_spectrum_imported PROPERTIES
      IMPORTED_LOCATION ${ZX_LIBSPECTRUM_LIBRARY}
      INTERFACE_INCLUDE_DIRECTORIES ${ZX_LIBSPECTRUM_INCLUDE})
    add_library(zx::spectrum ALIAS zx_spectrum_imported)
    set(ZX_HAVE_LIBSPECTRUM ON)
  endif()
endif()

# libz80ex ships no pkg-config file.
find_path(ZX_Z80EX_INCLUDE z80ex/z80ex.h)
find_library(ZX_Z80EX_LIBRARY z80ex)
if(ZX_Z80EX_INCLUDE AND ZX_Z80EX_LIBRARY)
  add_library(zx_z80ex_imported UNKNOWN IMPORTED)
  set_target_properties(zx_z80ex_imported PROPERTIES
    IMPORTED_LOCATION ${ZX_Z80EX_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${ZX_Z80EX_INCLUDE})
  add_library(zx::z80ex ALIAS zx_z80ex_imported)
  set(ZX_HAVE_Z80EX ON)
endif()

if(NOT ZX_HAVE_LIBSPECTRUM)
  message(WARNING "libspectrum (Debian package libspectrum-dev) not found: quillet reads TAP only "
                  "and tapesnap is not built. bash tools/needs.sh build installs it.")
endif()
if(NOT ZX_HAVE_Z80EX)
  message(WARNING "libz80ex (Debian package libz80ex-dev) not found: tapesnap is not built. "
                  "bash tools/needs.sh build installs it.")
endif()

# Without both, the machine and tapesnap leave the lists of parts.
if(NOT (ZX_HAVE_LIBSPECTRUM AND ZX_HAVE_Z80EX))
  list(REMOVE_ITEM ZX_LIBRARIES spectrum)
  list(REMOVE_ITEM ZX_PROGRAMS tapesnap)
endif()
