// The fuzz targets' assertion: a broken invariant aborts the run, which
// libFuzzer records as a crash with the input that caused it.
#ifndef ZX_TESTS_FUZZ_FUZZ_CHECK_H
#define ZX_TESTS_FUZZ_FUZZ_CHECK_H

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (0)

#endif
