#include "failed_allocation.hpp"

#include <cstdlib>
#include <new>

#include "context_thread.hpp"

namespace ostrel::host {
namespace {

// Set on the context thread alone: there a failed allocation is a failed
// start, reported with its size. Elsewhere it stays std::bad_alloc.
thread_local bool report_failed_allocation = false;

}  // namespace

void report_failed_allocations_here() { report_failed_allocation = true; }

}  // namespace ostrel::host

// The program's allocation: the standard one, except that on the context
// thread a failure ends the process with the size it asked for. Sanitizer
// builds keep the sanitizer's own allocator.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OSTREL_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define OSTREL_SANITIZER_ALLOCATOR 1
#endif
#endif

#ifndef OSTREL_SANITIZER_ALLOCATOR
void* operator new(std::size_t size) {
  for (;;) {
    if (void* memory = std::malloc(size != 0 ? size : 1)) return memory;
    if (const std::new_handler handler = std::get_new_handler()) {
      handler();
      continue;
    }
    if (ostrel::host::report_failed_allocation) ostrel::host::end_for_failed_allocation(size);
    throw std::bad_alloc();
  }
}

void* operator new[](std::size_t size) { return ::operator new(size); }
#endif
