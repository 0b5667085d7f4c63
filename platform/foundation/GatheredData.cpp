#include "platform/foundation/GatheredData.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

#include "platform/foundation/SystemAllocator.h"

namespace {

// How far ahead of the bytes their room is made present: a call per stretch, not per piece.
constexpr size_t kPresentAhead = 512 * 1024;
constexpr uintptr_t kPage = 4096;

}  // namespace

void GatheredData::append(const uint8_t* begin, const uint8_t* end) {
    const size_t length = static_cast<size_t>(end - begin);
    // Smaller room comes from the allocator's heap, whose pages are mostly present already.
    if (bytes_.capacity() >= SystemAllocator::kSmallestReturned && bytes_.size() + length <= bytes_.capacity()) {
        // Moved room (a body longer than told) came with its bytes written, so present that far.
        if (room_ != bytes_.data()) {
            room_ = bytes_.data();
            present_ = bytes_.size();
        }
        const size_t needed = bytes_.size() + length;
        if (needed > present_) {
            // Only whole pages inside the room: the page holding its start may be the allocator's.
            const auto start = reinterpret_cast<uintptr_t>(room_);
            const uintptr_t roomEnd = (start + bytes_.capacity()) & ~(kPage - 1);
            const uintptr_t from = (start + present_ + kPage - 1) & ~(kPage - 1);
            const uintptr_t to = std::min(roomEnd, (start + needed + kPresentAhead + kPage - 1) & ~(kPage - 1));
            // Only advice: where the system cannot populate on request, the pages come as they are written.
            if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
            present_ = std::max(needed, static_cast<size_t>(to - start));
        }
    }
    bytes_.insert(bytes_.end(), begin, end);
}

void GatheredData::clear() {
    NSData().swap(bytes_);
    room_ = nullptr;
    present_ = 0;
}

NSData GatheredData::take() {
    NSData taken;
    taken.swap(bytes_);
    room_ = nullptr;
    present_ = 0;
    return taken;
}
