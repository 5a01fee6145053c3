#include "allocator.hpp"

#include <malloc.h>

namespace ostrel::platform {

void keep_allocator_thresholds() {
  // Setting either threshold turns the dynamic adjustment off for both.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kOwnPagesFrom));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(kOwnPagesFrom));
}

}  // namespace ostrel::platform
