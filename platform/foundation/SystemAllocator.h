#pragma once

// The process's allocator, set up as the phone's serves memory. Once for the process, before its
// work begins: the app's launch does it, and so does a program that runs the platform without one.
class SystemAllocator {
public:
    // Large blocks come straight from the system and go back to it when freed. glibc would otherwise
    // raise its threshold to the largest block freed so far: after the first picture let go, every
    // later picture's pixels or bytes (a few hundred KB to a few MB each) come from the heap, and the
    // memory stays with the process long after the pictures have gone.
    static void returnLargeBlocks();
};
