# Install rules and the Debian package.
#
#   cmake --install build [--prefix DIR]     (DESTDIR is honoured as usual)
#   cd build && cpack -G DEB
#
# Only the Linux programs are installed; the DOS-rule builds in bin/dos/ are
# for the tests. Both trees hold the same files: the programs, their manual
# pages compressed as Debian wants them (gzip -9n), and in the documentation
# directory the README, the copyright file (the licence in Debian's
# machine-readable form) and changelog.gz (NEWS in Debian's changelog form).
#
# The package is reproducible: its timestamps are SOURCE_DATE_EPOCH, or the
# date of the newest release in NEWS when that variable is not set.
# The documentation goes where the Debian package name says.
set(CMAKE_INSTALL_DOCDIR "share/doc/zx-trdos-tools" CACHE PATH "Documentation (DATAROOTDIR/doc/zx-trdos-tools)")
include(GNUInstallDirs)

# No invented person: the authors as a group, at an address of the reserved
# top-level domain .invalid. Whoever publishes the package puts their own.
set(ZX_PACKAGE_MAINTAINER "zx-trdos-tools authors <maintainer@zx-trdos-tools.invalid>"
    CACHE STRING "Maintainer field of the Debian package and of its changelog: Name <address>")

set(ZX_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
file(MAKE_DIRECTORY ${ZX_PACKAGE_DIR})

# Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
function(zx_days_from_civil year month day out)
  foreach(v year month day)
    string(REGEX REPLACE "^0+([0-9])" "\\1" ${v} "${${v}}")
  endforeach()
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR mp "${month} + 9")
  else()
    math(EXPR mp "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR yoe "${year} - ${era} * 400")
  math(EXPR doy "(153 * ${mp} + 2) / 5 + ${day} - 1")
  math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
  math(EXPR days "${era} * 146097 + ${doe} - 719468")
  set(${out} ${days} PARENT_SCOPE)
endfunction()

# NEWS, in Debian's changelog form: each release "zx-trdos-tools V (Y-M-D)"
# becomes an entry closed by the maintainer and the date at midnight UTC.
file(READ ${PROJECT_SOURCE_DIR}/NEWS news)
set(changelog "")
set(ZX_RELEASE_EPOCH "")
set(weekdays Thu Fri Sat Sun Mon Tue Wed)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
while(news MATCHES "^zx-trdos-tools ([0-9.]+) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)\n")
  set(version ${CMAKE_MATCH_1})
  set(y ${CMAKE_MATCH_2})
  set(m ${CMAKE_MATCH_3})
  set(d ${CMAKE_MATCH_4})
  string(LENGTH "${CMAKE_MATCH_0}" header_length)
  string(SUBSTRING "${news}" ${header_length} -1 news)
  string(FIND "${news}" "\nzx-trdos-tools " next)
  if(next EQUAL -1)
    set(body "${news}")
    set(news "")
  else()
    math(EXPR next "${next} + 1")
    string(SUBSTRING "${news}" 0 ${next} body)
    string(SUBSTRING "${news}" ${next} -1 news)
  endif()
  string(REGEX REPLACE "\n+$" "" body "${body}")
  zx_days_from_civil(${y} ${m} ${d} days)
  math(EXPR weekday "${days} % 7")
  list(GET weekdays ${weekday} weekday_name)
  math(EXPR month_index "${m} - 1")
  list(GET months ${month_index} month_name)
  if(ZX_RELEASE_EPOCH STREQUAL "")
    if(NOT version STREQUAL PROJECT_VERSION)
      message(FATAL_ERROR "NEWS begins with release ${version}, the project is ${PROJECT_VERSION}")
    endif()
    math(EXPR ZX_RELEASE_EPOCH "${days} * 86400")
  else()
    string(APPEND changelog "\n")
  endif()
  string(APPEND changelog "zx-trdos-tools (${version}) unstable; urgency=medium\n${body}\n\n"
         " -- ${ZX_PACKAGE_MAINTAINER}  ${weekday_name}, ${d} ${month_name} ${y} 00:00:00 +0000\n")
endwhile()
if(ZX_RELEASE_EPOCH STREQUAL "" OR NOT news STREQUAL "")
  message(FATAL_ERROR "NEWS: every release begins with a line \"zx-trdos-tools VERSION (YYYY-MM-DD)\"")
endif()
# Written anew at every configure, copied only when it changed.
file(WRITE ${ZX_PACKAGE_DIR}/changelog.new "${changelog}")
configure_file(${ZX_PACKAGE_DIR}/changelog.new ${ZX_PACKAGE_DIR}/changelog.txt COPYONLY)

# LICENSE, in Debian's machine-readable copyright form.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
if(NOT license MATCHES "\nCopyright \\(c\\) ([^\n]*)\n\n(.*[^\n])\n*$")
  message(FATAL_ERROR "LICENSE: no line \"Copyright (c) ...\" followed by the licence text")
endif()
set(copyright_holder "${CMAKE_MATCH_1}")
string(REGEX REPLACE "\n" "\n " license_text " ${CMAKE_MATCH_2}")
string(REPLACE "\n \n" "\n .\n" license_text "${license_text}")
file(WRITE ${ZX_PACKAGE_DIR}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: zx-trdos-tools\n"
  "\n"
  "Files: *\n"
  "Copyright: ${copyright_holder}\n"
  "License: Expat\n"
  "\n"
  "License: Expat\n"
  "${license_text}\n")

# gzip -9n: the best compression, neither a name nor a time in the header.
# Without gzip the pages and the changelog are installed as they are.
find_program(ZX_GZIP gzip)
set(compressed)
macro(zx_compressed source name out)
  if(ZX_GZIP)
    add_custom_command(OUTPUT ${ZX_PACKAGE_DIR}/${name}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${ZX_PACKAGE_DIR}/${name}
      COMMAND ${ZX_GZIP} -9nf ${ZX_PACKAGE_DIR}/${name}
      DEPENDS ${source}
      VERBATIM)
    list(APPEND compressed ${ZX_PACKAGE_DIR}/${name}.gz)
    set(${out} ${ZX_PACKAGE_DIR}/${name}.gz)
  else()
    set(${out} ${source})
  endif()
endmacro()

foreach(program ${ZX_PROGRAMS})
  install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  zx_compressed(${PROJECT_SOURCE_DIR}/man/${program}.1 ${program}.1 page)
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
zx_compressed(${ZX_PACKAGE_DIR}/changelog.txt changelog changelog_file)
add_custom_target(compressed_docs ALL DEPENDS ${compressed})
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${ZX_PACKAGE_DIR}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(ZX_GZIP)
  install(FILES ${changelog_file} DESTINATION ${CMAKE_INSTALL_DOCDIR})
else()
  install(FILES ${changelog_file} DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME changelog)
endif()

set(CPACK_PACKAGE_NAME "zx-trdos-tools")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the zx-trdos-tools authors")
set(CPACK_PACKAGE_CONTACT "${ZX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "ZX Spectrum snapshot and tape converters for TR-DOS media")
set(CPACK_PACKAGE_DESCRIPTION [[
Three command-line converters that move ZX Spectrum software from emulator
files onto TR-DOS media, for Beta 128 disk interfaces and the machines and
emulators that carry them, and a program that makes the disks of tapes run.

morvane turns a Z80 snapshot (versions 1.45, 2.01 and 3.0, 48 KB and 128 KB
machines) into an SCL archive holding a TR-DOS magic set with a BASIC loader;
tessolk turns a 48 KB SNA snapshot into an SCL archive holding its magic file;
quillet turns TAP and TZX tape images into 80-track double-sided TRD disk
images;
trdboot rewrites the tape loaders of such a disk image in place, so that they
load the disk's files, and adds a boot file: the disk runs from TR-DOS.]])
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}_${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_GENERATOR "DEB")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_SOURCE_GENERATOR "TGZ")
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build.*/" "/out/")

# Emulators' file systems and media are Debian's section otherosfs, where
# fuse-emulator-utils lives too.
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
# quillet loads libspectrum when a tape needs it (tape/), which
# dpkg-shlibdeps cannot see: its runtime package is named here, after the
# library's SONAME as Debian names such packages (libspectrum.so.8 is in
# libspectrum8).
if(ZX_LIBSPECTRUM_SONAME MATCHES "^lib(.+)\\.so\\.([0-9]+)$")
  set(zx_spectrum_package "lib${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
  if(ZX_LIBSPECTRUM_VERSION)
    string(APPEND zx_spectrum_package " (>= ${ZX_LIBSPECTRUM_VERSION})")
  endif()
  if(CPACK_DEBIAN_PACKAGE_DEPENDS)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${zx_spectrum_package}")
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${zx_spectrum_package}")
  endif()
endif()
# cpack reads this at packaging time: the release date stands in for an
# unset SOURCE_DATE_EPOCH.
file(WRITE ${ZX_PACKAGE_DIR}/CPackProjectConfig.cmake
  "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n"
  "  set(ENV{SOURCE_DATE_EPOCH} ${ZX_RELEASE_EPOCH})\n"
  "endif()\n")
set(CPACK_PROJECT_CONFIG_FILE ${ZX_PACKAGE_DIR}/CPackProjectConfig.cmake)
include(CPack)
