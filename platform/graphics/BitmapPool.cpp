#include "platform/graphics/BitmapPool.h"

#include <cairo.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

namespace {

// Below this a buffer lives in the allocator's heap, which does not give it back to the system.
constexpr size_t kSmallestKept = 64 * 1024;
// Cairo refuses image surfaces wider or taller than this; its own error surface answers for them.
constexpr int kLargestSide = 32767;

struct Buffer {
    unsigned char* bytes = nullptr;
    size_t size = 0;
};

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
    if (buffer.size > BitmapPool::kMostBytesKept) return std::free(buffer.bytes);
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
    for (const Buffer& gone : evicted) std::free(gone.bytes);
}

}  // namespace

cairo_surface_t* BitmapPool::createSurface(int width, int height) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide || stride <= 0 ||
        static_cast<size_t>(stride) * static_cast<size_t>(height) < kSmallestKept) {
        return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    const size_t size = static_cast<size_t>(stride) * static_cast<size_t>(height);
    Buffer buffer = takeIdle(size);
    if (buffer.bytes) {
        std::memset(buffer.bytes, 0, size);
    } else {
        buffer = {static_cast<unsigned char*>(std::calloc(size, 1)), size};
        if (!buffer.bytes) return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        ++pool().allocated;
    }
    cairo_surface_t* surface = cairo_image_surface_create_for_data(buffer.bytes, CAIRO_FORMAT_ARGB32, width, height, stride);
    auto* record = new Buffer(buffer);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(surface, &kBufferKey, record, giveBack) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        delete record;
        std::free(buffer.bytes);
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
