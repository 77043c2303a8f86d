# Install rules and the Debian package.
#
#   cmake --install build [--prefix DIR]     (DESTDIR is honoured as usual)
#   cd build && cpack -G DEB
#
# Only the Linux programs are installed; the DOS-rule builds in bin/dos/ are
# for the tests. A program whose sources are not in the tree yet is skipped,
# and so is its manual page.
# The documentation goes where the Debian package name says.
set(CMAKE_INSTALL_DOCDIR "share/doc/zx-trdos-tools" CACHE PATH "Documentation (DATAROOTDIR/doc/zx-trdos-tools)")
include(GNUInstallDirs)

set(ZX_PROGRAMS morvane tessolk quillet)
foreach(program ${ZX_PROGRAMS})
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${PROJECT_SOURCE_DIR}/man/${program}.1
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME "zx-trdos-tools")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "zx-trdos-tools developers")
set(CPACK_PACKAGE_CONTACT "zx-trdos-tools developers <zx-trdos-tools@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "ZX Spectrum snapshot and tape converters for TR-DOS media")
set(CPACK_PACKAGE_DESCRIPTION
    "morvane turns a Z80 snapshot (versions 1.45, 2.01 and 3.0, 48 KB and 128 KB) into an SCL archive holding a TR-DOS magic set with a BASIC loader; tessolk turns a 48 KB SNA snapshot into an SCL archive holding its magic file; quillet turns TAP tape images into 80-track double-sided TRD disk images.")
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}_${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_GENERATOR "DEB")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_SOURCE_GENERATOR "TGZ")
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build.*/" "/out/")

set(CPACK_DEBIAN_PACKAGE_SECTION "otherosfs")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fuse-emulator-utils, zmakebas")
# The library dependencies come from dpkg-shlibdeps (package dpkg-dev) when
# it is there; without it the package names what a g++ build links against.
find_program(ZX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZX_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()
include(CPack)
