#include "platform/foundation/SystemAllocator.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>

namespace {

// Reading the heap walks every free list of every arena: a bound asked for it at every claim needs it
// no fresher than this.
constexpr auto kReadEvery = std::chrono::milliseconds(1);

struct Heap {
    std::mutex mutex;
    // The free bytes the last give-back left, no longer resident, as far as they have not been used
    // since.
    size_t givenBack = 0;
    size_t kept = 0;
    std::optional<std::chrono::steady_clock::time_point> read;
    std::optional<size_t> testing;
};

Heap& heap() {
    static auto* kept = new Heap;   // never destroyed: memory may be freed while the process exits
    return *kept;
}

}  // namespace

void SystemAllocator::returnLargeBlocks() {
    static std::once_flag once;
    std::call_once(once, [] { mallopt(M_MMAP_THRESHOLD, kSmallestReturned); });
}

size_t SystemAllocator::heapBytesKept() {
    Heap& h = heap();
    std::lock_guard lock(h.mutex);
    if (h.testing) return *h.testing;
    const auto now = std::chrono::steady_clock::now();
    if (h.read && now - *h.read < kReadEvery) return h.kept;
    const size_t free = mallinfo2().fordblks;
    h.givenBack = std::min(h.givenBack, free);
    h.kept = free - h.givenBack;
    h.read = now;
    return h.kept;
}

void SystemAllocator::giveBackHeap() {
    Heap& h = heap();
    std::lock_guard lock(h.mutex);
    malloc_trim(0);
    h.givenBack = mallinfo2().fordblks;
    h.kept = 0;
    h.read = std::chrono::steady_clock::now();
    if (h.testing) h.testing = 0;
}

void SystemAllocator::setHeapForTesting(std::optional<size_t> bytesKept) {
    Heap& h = heap();
    std::lock_guard lock(h.mutex);
    h.testing = bytesKept;
}
