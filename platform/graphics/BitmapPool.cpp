#include "platform/graphics/BitmapPool.h"

#include <sys/mman.h>

#include <cairo.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

namespace {

// Below this a buffer lives in the allocator's heap, which does not give it back to the system.
constexpr size_t kSmallestKept = 64 * 1024;
// Cairo refuses image surfaces wider or taller than this; its own error surface answers for them.
constexpr int kLargestSide = 32767;
// From this size on a buffer is mapped on its own, its whole 2 MB stretches on huge pages.
constexpr size_t kHugePage = 2 * 1024 * 1024;

// Memory new to the process costs a fault per 4 KB page on its first touch, and on a virtual machine
// each of those faults is dear: a screen-sized bitmap took 8–10 ms to fill for the first time where
// one fault per 2 MB fills it in a fraction of a millisecond. So a buffer from its own mapping has its
// pages made present in one call (every pixel is written soon anyway: by a decoder, a copy or a
// drawing that is then composited), and its whole 2 MB stretches on huge pages. The stretch past the
// last whole huge page stays on small pages, so a bitmap never holds more memory than its pixels need.
struct Buffer {
    unsigned char* bytes = nullptr;
    size_t size = 0;
    size_t mapped = 0;   // the length of its own mapping, else 0 (from the allocator)
};

// Below this a buffer comes from the allocator's heap, whose memory is mostly in use already.
constexpr size_t kSmallestMapped = 128 * 1024;

Buffer allocate(size_t size) {
    if (size < kSmallestMapped) {
        auto* bytes = static_cast<unsigned char*>(std::calloc(size, 1));
        return bytes ? Buffer{bytes, size, 0} : Buffer{};
    }
    const size_t length = (size + 4095) / 4096 * 4096;
    if (size < kHugePage) {
        void* mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        return mapping == MAP_FAILED ? Buffer{} : Buffer{static_cast<unsigned char*>(mapping), size, length};
    }
    // Mapped a huge page longer than needed, so that it can start on a huge page's boundary.
    void* mapping = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED) return {};
    auto* start = static_cast<unsigned char*>(mapping);
    auto* aligned = reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(start) + kHugePage - 1) & ~(kHugePage - 1));
    if (aligned > start) munmap(start, static_cast<size_t>(aligned - start));
    unsigned char* end = start + length + kHugePage;
    if (aligned + length < end) munmap(aligned + length, static_cast<size_t>(end - (aligned + length)));
    // Only advice, both: where the system has no huge page free, or an older kernel cannot populate
    // on request, the pages come as they are first touched.
    madvise(aligned, size / kHugePage * kHugePage, MADV_HUGEPAGE);
    madvise(aligned, length, MADV_POPULATE_WRITE);
    return {aligned, size, length};
}

void release(const Buffer& buffer) {
    if (buffer.mapped) {
        munmap(buffer.bytes, buffer.mapped);
    } else {
        std::free(buffer.bytes);
    }
}

struct Pool {
    std::mutex mutex;
    std::deque<Buffer> idle;   // the longest idle first
    size_t idleBytes = 0;
    std::atomic<size_t> allocated{0};
};

Pool& pool() {
    // Never destroyed: images released during static destruction still give their pixels back here.
    static Pool& kept = *new Pool;
    return kept;
}

const cairo_user_data_key_t kBufferKey{};

Buffer takeIdle(size_t size) {
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    for (auto it = p.idle.rbegin(); it != p.idle.rend(); ++it) {
        if (it->size != size) continue;
        const Buffer found = *it;
        p.idle.erase(std::next(it).base());
        p.idleBytes -= size;
        return found;
    }
    return {};
}

// Called by Cairo once the surface over the buffer is finished and nothing refers to it.
void giveBack(void* data) {
    auto* record = static_cast<Buffer*>(data);
    const Buffer buffer = *record;
    delete record;
    if (buffer.size > BitmapPool::kMostBytesKept) return release(buffer);
    Pool& p = pool();
    std::deque<Buffer> evicted;
    {
        std::lock_guard lock(p.mutex);
        p.idle.push_back(buffer);
        p.idleBytes += buffer.size;
        while (p.idleBytes > BitmapPool::kMostBytesKept) {
            p.idleBytes -= p.idle.front().size;
            evicted.push_back(p.idle.front());
            p.idle.pop_front();
        }
    }
    for (const Buffer& gone : evicted) release(gone);
}

}  // namespace

cairo_surface_t* BitmapPool::createSurface(int width, int height, bool cleared) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide || stride <= 0 ||
        static_cast<size_t>(stride) * static_cast<size_t>(height) < kSmallestKept) {
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    const size_t size = static_cast<size_t>(stride) * static_cast<size_t>(height);
    Buffer buffer = takeIdle(size);
    if (buffer.bytes) {
        if (cleared) std::memset(buffer.bytes, 0, size);
    } else {
        buffer = allocate(size);   // fresh memory is clear
        if (!buffer.bytes) return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        ++pool().allocated;
    }
    cairo_surface_t* surface = cairo_image_surface_create_for_data(buffer.bytes, CAIRO_FORMAT_ARGB32, width, height, stride);
    auto* record = new Buffer(buffer);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &kBufferKey, record, giveBack) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        delete record;
        release(buffer);
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    return surface;
}

size_t BitmapPool::buffersAllocated() { return pool().allocated; }

size_t BitmapPool::bytesKept() {
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    return p.idleBytes;
}
