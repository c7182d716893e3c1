// Handing freed memory back to the system.
//
// A scene change frees a whole level at once: tens of thousands of small blocks, read on the
// loader's thread and freed on the main one. The C library keeps what is freed for the next
// allocation, and in the middle of its heap it can only keep it, so the resident size of a long
// session climbs with every level played even though nothing is leaked. The engine calls this
// after each scene change, off the main loop, so that the next level starts from what it needs.
#pragma once

#include <cstddef>

namespace engine {

// Returns the pages of freed memory the allocator holds to the system, where the C library can
// (glibc); elsewhere nothing. Safe from any thread; takes a few milliseconds on a big heap.
void returnFreedMemory();

}  // namespace engine
