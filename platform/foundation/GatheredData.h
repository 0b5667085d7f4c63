#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/foundation/Value.h"

// A body gathered on the main thread piece by piece, in room reserved for the length its answer told.
// Memory new to the process costs a fault per 4 KB page at its first touch, and on a virtual machine
// each is dear: a phone photo's 3.6 MB gathered into fresh room took about 15 ms of the main thread,
// half of it in faults. Room of its own mapping is made present a stretch ahead of the bytes, in
// one call per stretch, which halves that; nothing is made present past the room reserved.
class GatheredData {
public:
    void reserve(size_t bytes) { bytes_.reserve(bytes); }
    void append(const uint8_t* begin, const uint8_t* end);
    void clear();   // the bytes and their room let go
    NSData take();  // the bytes; this is left empty

    size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    const NSData& bytes() const { return bytes_; }

private:
    NSData bytes_;
    const uint8_t* room_ = nullptr;   // the storage `present_` was counted in
    size_t present_ = 0;              // bytes of the room, from its start, made present
};
