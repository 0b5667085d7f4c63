#pragma once

#include <cstddef>
#include <optional>

// The process's allocator, set up as the phone's serves memory. Once for the process, before its
// work begins: the app's launch does it, and so does a program that runs the platform without one.
class SystemAllocator {
public:
    // Large blocks come straight from the system and go back to it when freed. glibc would otherwise
    // raise its threshold to the largest block freed so far: after the first picture let go, every
    // later picture's pixels or bytes (a few hundred KB to a few MB each) come from the heap, and the
    // memory stays with the process long after the pictures have gone.
    static void returnLargeBlocks();
    // From this size on a block is mapped on its own once returnLargeBlocks has run: fresh memory
    // each time, every page faulted in at its first touch.
    static constexpr size_t kSmallestReturned = 128 * 1024;

    // What the heap keeps free for the blocks to come, resident: smaller blocks freed stay the
    // process's (a picture's bytes of a hundred KB let go leave their memory there), since faulting
    // memory in afresh costs far more than keeping it. What a give-back left free counts again only
    // once it has been used and freed since.
    static size_t heapBytesKept();
    // Gives the whole pages of what the heap keeps free back to the system. Dear (a system call for
    // each free stretch, each page faulted in again when used): for a bound that cannot be kept
    // otherwise. Callable from any thread.
    static void giveBackHeap();

    // For tests, whose sanitizer's allocator keeps no such heap: its free bytes as the test sets them,
    // until a give-back makes them 0; nothing for the real heap's again.
    static void setHeapForTesting(std::optional<size_t> bytesKept);
};
