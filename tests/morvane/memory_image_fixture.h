// Memory images with the banks of either form allocated, for the tests.
#ifndef ZX_TESTS_MORVANE_MEMORY_IMAGE_FIXTURE_H
#define ZX_TESTS_MORVANE_MEMORY_IMAGE_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>

#include "morvane/memory_image.h"

namespace zxtest {

// An image of the 48 KB form (banks 5, 1, 2) or of the 128 KB form.
inline morvane::MemoryImage Image(bool form128, uint8_t port = 0) {
  morvane::MemoryImage image;
  for (int b = 0; b < 8; ++b) {
    if (form128 || b == 1 || b == 2 || b == 5) {
      EXPECT_TRUE(morvane::AllocBank(image, b));
    }
  }
  image.page_order = morvane::MakePageOrder(form128, port);
  return image;
}

}  // namespace zxtest

#endif
