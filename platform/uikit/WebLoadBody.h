#pragma once

#include <cstddef>
#include <memory>

#include "platform/foundation/GatheredData.h"
#include "platform/foundation/Value.h"

// The one body of a page's load, filled by whichever of its asks brings the next bytes: each ask's
// bytes from the start of its answer, those already held compared rather than kept again, those past
// them appended. So two asks of one address (the second on a fresh connection, beside a first that
// stopped mid-way) take the room of one body, and the first to bring the last byte completes it.
// A single piece (an answer the URL cache gave) is kept as it came, not copied. Main thread only.
class WebLoadBody {
public:
    // Room for a body of that length, where an answer told it.
    void reserve(size_t bytes) { gathered_.reserve(bytes); }
    // The bytes at `from` of an answer: whether they agree with what is held there (else nothing of
    // them was taken).
    bool put(size_t from, const std::shared_ptr<const NSData>& data);
    // What is held past `size` goes (another answer's), as a newer answer's own bytes take its place.
    void truncate(size_t size);
    size_t size() const { return whole_ ? whole_->size() : gathered_.size(); }
    // The body as one piece; this is left empty.
    std::shared_ptr<const NSData> take();

private:
    const uint8_t* data() const { return whole_ ? whole_->data() : gathered_.bytes().data(); }

    std::shared_ptr<const NSData> whole_;
    GatheredData gathered_;
};
