// How the C allocator of the shell's process treats large blocks.
#pragma once

#include <cstddef>

namespace ostrel::platform {

// Blocks from this size on get pages of their own, given back to the system
// as soon as they are freed.
inline constexpr std::size_t kOwnPagesFrom = std::size_t{128} << 10;

// Keeps the allocator's thresholds fixed for the rest of the process. By
// default each freed large block raises them, so that the next ones of its
// size are carved from the freeing thread's arena, and an arena then keeps
// up to twice that size of freed memory resident. The workers that decode
// answers free a decoder window of up to 4 MiB and pieces of 256 KiB each,
// once per answer; with the thresholds fixed these go back at once instead
// of staying resident in one arena per worker. Call before other threads
// start.
void keep_allocator_thresholds();

}  // namespace ostrel::platform
