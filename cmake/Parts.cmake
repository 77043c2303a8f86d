# The parts of the build, in one place: the top CMakeLists.txt includes
# this file (the tests and the install rules see its lists), and the tools'
# scripts (tools/fuzz.sh, tools/libfuzz.sh, and so CI) read the same lines
# through tools/parts.sh. Keep each list on one line of its own,
# set(NAME word...), with nothing else on it: the scripts read them as text.
#
# A new program is named in ZX_PROGRAMS (built from <program>/, tested
# from tests/<program>/, installed with man/<program>.1, fuzzed by
# tools/fuzz.sh), in ZX_DOS_PROGRAMS if it has a DOS build, and given the
# extension of its input files in ZX_INPUT_<program>.

# The libraries below the programs, each a folder of its own, in the order
# they are built (tape/, libspectrum's tapes, only where libspectrum is;
# machine48/, the 48K machine, and tapesnap and tapedisk only where libspectrum and
# libz80ex are: cmake/FieldLibraries.cmake).
set(ZX_LIBRARIES common basic trdos scl tape machine48)

# The programs.
set(ZX_PROGRAMS morvane tessolk quillet trdboot tapesnap tapedisk)

# The programs also built with the DOS rules, into bin/dos/.
set(ZX_DOS_PROGRAMS morvane tessolk quillet)

# The extension of each program's input files.
set(ZX_INPUT_morvane z80)
set(ZX_INPUT_tessolk sna)
set(ZX_INPUT_quillet tap)
set(ZX_INPUT_trdboot trd)
set(ZX_INPUT_tapesnap tap)
set(ZX_INPUT_tapedisk tap)

# The in-process fuzz targets of tests/fuzz/ (tools/libfuzz.sh).
set(ZX_FUZZ_TARGETS z80_header z80_snapshot z80_v145 z80_blocks sna tap tzx trd basic trd_catalogue trdboot names names_dos tapesnap)
