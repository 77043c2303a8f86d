# The field's own libraries, as Debian ships them (linked dynamically):
#   libspectrum (libspectrum-dev)  tape and snapshot formats: TZX, PZX,
#                                  compressed and zipped tapes, tape edges;
#   libz80ex (libz80ex-dev)        the Z80 processor;
#   libbz2 (libbz2-dev)            bzip2 data checked before libspectrum
#                                  unpacks them (it hangs on data cut short).
# Each becomes an imported target when it is found: zx::spectrum, zx::z80ex,
# with ZX_HAVE_LIBSPECTRUM and ZX_HAVE_Z80EX set. Without them the build goes
# on with a warning: quillet's Linux build then reads TAP alone and tapesnap
# is not built. tools/needs.sh (group build) installs both.
find_package(PkgConfig QUIET)
set(ZX_HAVE_LIBSPECTRUM OFF)
set(ZX_HAVE_Z80EX OFF)

# zx::<name> for the library found by its header and its file, with
# <PREFIX>_INCLUDE and <PREFIX>_LIBRARY in the cache; <have> set ON.
macro(zx_import_library name prefix header library have)
  find_path(${prefix}_INCLUDE ${header})
  find_library(${prefix}_LIBRARY ${library})
  if(${prefix}_INCLUDE AND ${prefix}_LIBRARY)
    add_library(zx_${name}_imported UNKNOWN IMPORTED)
    set_target_properties(zx_${name}_imported PROPERTIES
      IMPORTED_LOCATION ${${prefix}_LIBRARY}
      INTERFACE_INCLUDE_DIRECTORIES ${${prefix}_INCLUDE})
    add_library(zx::${name} ALIAS zx_${name}_imported)
    set(${have} ON)
  endif()
endmacro()

if(PKG_CONFIG_FOUND)
  pkg_check_modules(ZX_LIBSPECTRUM QUIET IMPORTED_TARGET libspectrum)
  if(ZX_LIBSPECTRUM_FOUND)
    add_library(zx::spectrum ALIAS PkgConfig::ZX_LIBSPECTRUM)
    set(ZX_HAVE_LIBSPECTRUM ON)
  endif()
endif()
if(NOT ZX_HAVE_LIBSPECTRUM)
  zx_import_library(spectrum ZX_LIBSPECTRUM libspectrum.h spectrum ZX_HAVE_LIBSPECTRUM)
endif()
# libz80ex ships no pkg-config file.
zx_import_library(z80ex ZX_Z80EX z80ex/z80ex.h z80ex ZX_HAVE_Z80EX)
# libbz2 (libbz2-dev): bzip2 data checked before libspectrum unpacks them.
zx_import_library(bz2 ZX_BZLIB bzlib.h bz2 ZX_HAVE_BZIP2)

if(NOT ZX_HAVE_LIBSPECTRUM)
  message(WARNING "libspectrum (Debian package libspectrum-dev) not found: quillet reads TAP only "
                  "and tapesnap is not built. bash tools/needs.sh build installs it.")
endif()
if(NOT ZX_HAVE_Z80EX)
  message(WARNING "libz80ex (Debian package libz80ex-dev) not found: tapesnap is not built. "
                  "bash tools/needs.sh build installs it.")
endif()

if(NOT ZX_HAVE_BZIP2)
  message(WARNING "libbz2 (Debian package libbz2-dev) not found: quillet reads TAP only and "
                  "tapesnap is not built. bash tools/needs.sh build installs it.")
endif()

# Without all three, the machine, tapesnap and tapedisk leave the lists of parts.
if(NOT (ZX_HAVE_LIBSPECTRUM AND ZX_HAVE_Z80EX AND ZX_HAVE_BZIP2))
  list(REMOVE_ITEM ZX_LIBRARIES machine48)
  list(REMOVE_ITEM ZX_PROGRAMS tapesnap tapedisk)
endif()
