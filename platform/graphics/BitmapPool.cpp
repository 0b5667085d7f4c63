#include "platform/graphics/BitmapPool.h"

#include <sys/mman.h>

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>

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
// pages made present in a few calls, and its whole 2 MB stretches on huge pages. The stretch past the
// last whole huge page stays on small pages, so a bitmap never holds more memory than its pixels need.
// A drawing, a copy or a resampling writes every pixel at once: its buffer is made present whole. A
// decoder's is made present only as far as its rows have come, since bytes from outside may claim a
// large picture and hold a few bytes of it.
struct Buffer {
    unsigned char* bytes = nullptr;
    size_t size = 0;
    size_t mapped = 0;    // the length of its own mapping, else 0 (from the allocator)
    size_t present = 0;   // how much of it, from its start, has been made present
};

// A decoder's rows are made present this far ahead of where it has come, so that a picture costs a
// call per stretch rather than per row; on huge pages a whole huge page comes at a time anyway.
constexpr size_t kPresentAhead = 512 * 1024;

// Below this a buffer comes from the allocator's heap, whose memory is mostly in use already.
constexpr size_t kSmallestMapped = 128 * 1024;

// The buffer's memory from its `present` mark up to `end` made present, on to the end of the huge
// page that `end` falls in, if any, which comes whole anyway. Only advice: an older kernel that
// cannot populate on request gives the pages as they are first touched.
void makePresent(Buffer& buffer, size_t end) {
    if (!buffer.mapped || end <= buffer.present) return;
    end = (end + 4095) / 4096 * 4096;
    if (end <= buffer.size / kHugePage * kHugePage) end = (end + kHugePage - 1) / kHugePage * kHugePage;
    end = std::min(end, buffer.mapped);
    madvise(buffer.bytes + buffer.present, end - buffer.present, MADV_POPULATE_WRITE);
    buffer.present = end;
}

// Fresh memory is clear; with `whole` it is made present at once, else only as makePresent reaches it.
Buffer allocate(size_t size, bool whole) {
    if (size < kSmallestMapped) {
        auto* bytes = static_cast<unsigned char*>(std::calloc(size, 1));
        return bytes ? Buffer{bytes, size, 0, size} : Buffer{};
    }
    const size_t length = (size + 4095) / 4096 * 4096;
    Buffer buffer;
    if (size < kHugePage) {
        void* mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED) return {};
        buffer = {static_cast<unsigned char*>(mapping), size, length};
    } else {
        // Mapped a huge page longer than needed, so that it can start on a huge page's boundary.
        void* mapping = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED) return {};
        auto* start = static_cast<unsigned char*>(mapping);
        auto* aligned = reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(start) + kHugePage - 1) & ~(kHugePage - 1));
        if (aligned > start) munmap(start, static_cast<size_t>(aligned - start));
        unsigned char* end = start + length + kHugePage;
        if (aligned + length < end) munmap(aligned + length, static_cast<size_t>(end - (aligned + length)));
        // Only advice: where the system has no huge page free, the pages are small.
        madvise(aligned, size / kHugePage * kHugePage, MADV_HUGEPAGE);
        buffer = {aligned, size, length};
    }
    if (whole) makePresent(buffer, size);
    return buffer;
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
    std::atomic<size_t> room{SIZE_MAX};
    std::atomic<void (*)()> pastRoom{nullptr};
    std::atomic<void (*)(size_t)> roomMaker{nullptr};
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

// Buffers given back on this thread go to the system while above zero (BitmapPool::Releasing).
thread_local int releasing = 0;

// Called by Cairo once the surface over the buffer is finished and nothing refers to it.
void giveBack(void* data) {
    auto* record = static_cast<Buffer*>(data);
    const Buffer buffer = *record;
    delete record;
    if (buffer.size > BitmapPool::kMostBytesKept || releasing > 0) return release(buffer);
    Pool& p = pool();
    bool fits = false;
    {
        std::lock_guard lock(p.mutex);
        fits = p.idleBytes + buffer.size <= p.room.load();
    }
    // Past the room, the bound is asked first to make it of what it would sooner lose than a buffer the
    // next frame takes again (outside the lock: it lets memory go, which may come back here).
    if (!fits)
        if (auto* make = p.roomMaker.load()) make(buffer.size);
    std::deque<Buffer> evicted;
    size_t kept = 0;
    {
        std::lock_guard lock(p.mutex);
        // Never past the room the bound that counts it leaves it, on whatever thread it comes back: the
        // memory would be taken before it was counted.
        if (p.idleBytes + buffer.size > p.room.load()) {
            evicted.push_back(buffer);
        } else {
            p.idle.push_back(buffer);
            p.idleBytes += buffer.size;
        }
        while (p.idleBytes > BitmapPool::kMostBytesKept) {
            p.idleBytes -= p.idle.front().size;
            evicted.push_back(p.idle.front());
            p.idle.pop_front();
        }
        kept = p.idleBytes;
    }
    for (const Buffer& gone : evicted) release(gone);
    if (kept > p.room.load()) {
        if (auto* told = p.pastRoom.load()) told();
    }
}

// With `whole`, the memory is made present at once; else only as the rows' writer reaches it.
cairo_surface_t* createFromPool(int width, int height, bool cleared, bool whole) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide || stride <= 0 ||
        static_cast<size_t>(stride) * static_cast<size_t>(height) < kSmallestKept) {
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    const size_t size = static_cast<size_t>(stride) * static_cast<size_t>(height);
    Buffer buffer = takeIdle(size);
    if (buffer.bytes) {
        if (whole) makePresent(buffer, size);   // a decoder may have left part of it untouched
        if (cleared) std::memset(buffer.bytes, 0, size);
    } else {
        buffer = allocate(size, whole);   // fresh memory is clear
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

}  // namespace

cairo_surface_t* BitmapPool::createSurface(int width, int height, bool cleared) {
    return createFromPool(width, height, cleared, true);
}

cairo_surface_t* BitmapPool::createSurfaceToDecode(int width, int height) {
    return createFromPool(width, height, false, false);
}

void BitmapPool::makeRowsPresent(cairo_surface_t* surface, int rows) {
    auto* buffer = static_cast<Buffer*>(cairo_surface_get_user_data(surface, &kBufferKey));
    if (!buffer || rows <= 0) return;
    const size_t end = static_cast<size_t>(cairo_image_surface_get_stride(surface)) * static_cast<size_t>(rows);
    if (end <= buffer->present) return;
    makePresent(*buffer, std::max(end, buffer->present + kPresentAhead));
}

void BitmapPool::makeStretchPresent(cairo_surface_t* surface, int first, int end) {
    auto* buffer = static_cast<Buffer*>(cairo_surface_get_user_data(surface, &kBufferKey));
    if (!buffer || !buffer->mapped || first >= end) return;
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface));
    const size_t from = std::max({static_cast<size_t>(first) * stride / 4096 * 4096, buffer->present,
                                  buffer->size / kHugePage * kHugePage});
    const size_t to = std::min(buffer->mapped, (static_cast<size_t>(end) * stride + 4095) / 4096 * 4096);
    if (from < to) madvise(buffer->bytes + from, to - from, MADV_POPULATE_WRITE);
}

size_t BitmapPool::buffersAllocated() { return pool().allocated; }

size_t BitmapPool::bytesKept() {
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    return p.idleBytes;
}

size_t BitmapPool::releaseIdle() { return trimIdle(0); }

size_t BitmapPool::trimIdle(size_t bytes) {
    Pool& p = pool();
    std::deque<Buffer> idle;
    size_t given = 0;
    {
        std::lock_guard lock(p.mutex);
        while (p.idleBytes > bytes) {
            p.idleBytes -= p.idle.front().size;
            given += p.idle.front().size;
            idle.push_back(p.idle.front());
            p.idle.pop_front();
        }
    }
    // Unmapped outside the lock, as giveBack does: other threads' bitmaps need not wait for it.
    for (const Buffer& buffer : idle) release(buffer);
    return given;
}

void BitmapPool::setRoomForIdle(size_t bytes) { pool().room = bytes; }

void BitmapPool::setToldPastRoom(void (*told)()) { pool().pastRoom = told; }

void BitmapPool::setRoomMaker(void (*make)(size_t bytes)) { pool().roomMaker = make; }

BitmapPool::Releasing::Releasing() { ++releasing; }

BitmapPool::Releasing::~Releasing() { --releasing; }
