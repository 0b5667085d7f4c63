/*
 * Holds the body either in whole_, one shared piece, or in gathered_, moving the piece across once
 * bytes must be added after it.
 */
#include "platform/uikit/WebLoadBody.h"

#include <algorithm>
#include <cstring>
#include <utility>

bool WebLoadBody::put(size_t from, const std::shared_ptr<const NSData>& data) {
    const size_t held = size();
    if (from > held) return false;
    // A gap was refused above, so the subtraction can't wrap. With 10 bytes held, 8 bytes at 6
    // overlap by 4: those are compared, the last 4 appended.
    const size_t overlap = std::min(data->size(), held - from);
    if (overlap > 0 && std::memcmp(this->data() + from, data->data(), overlap) != 0) return false;
    if (overlap == data->size()) return true;
    if (held == 0 && !whole_) {
        whole_ = data;
        return true;
    }
    // The piece goes in before the new bytes, or the body would be out of order.
    if (whole_) {
        gathered_.append(whole_->data(), whole_->data() + whole_->size());
        whole_.reset();
    }
    gathered_.append(data->data() + overlap, data->data() + data->size());
    return true;
}

void WebLoadBody::truncate(size_t size) {
    if (size >= this->size()) return;
    if (whole_) {
        const auto kept = std::make_shared<const NSData>(whole_->begin(), whole_->begin() + static_cast<std::ptrdiff_t>(size));
        whole_.reset();
        // At size 0 whole_ stays null, so the next put can again keep its piece uncopied.
        if (size > 0) whole_ = kept;
        return;
    }
    if (size == 0) {
        gathered_.clear();
        return;
    }
    NSData bytes = gathered_.take();
    bytes.resize(size);
    gathered_.append(bytes.data(), bytes.data() + bytes.size());
}

std::shared_ptr<const NSData> WebLoadBody::take() {
    if (whole_) return std::exchange(whole_, nullptr);
    // With nothing held this gives an empty body, not null.
    return std::make_shared<const NSData>(gathered_.take());
}
