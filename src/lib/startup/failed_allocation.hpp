// The program's allocation, shared by every platform's context thread: a
// failed allocation on that thread ends the process with the size it asked
// for (end_for_failed_allocation); elsewhere it stays std::bad_alloc.
#pragma once

namespace ostrel::host {

// Marks the calling thread as the context thread for the rest of its life.
void report_failed_allocations_here();

}  // namespace ostrel::host
