// The owner of a buffer that came from malloc.
#ifndef ZX_COMMON_FREE_DELETER_H
#define ZX_COMMON_FREE_DELETER_H

#include <cstdlib>

namespace zx {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

}  // namespace zx

#endif
