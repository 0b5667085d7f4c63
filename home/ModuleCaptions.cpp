#include "home/ModuleCaptions.h"

#include <algorithm>
#include <vector>

namespace {

// More than the picture modules of a page; the oldest finding goes first. The lists kept here stay
// alive while kept, so an address is never taken for another list's.
constexpr size_t kKept = 16;

struct Kept {
    Value pictures;
    NSUInteger count = 0;
    ModuleCaptions::Reading reading = nullptr;
    ModuleCaptions::Found found;
};

std::vector<Kept>& kept() {
    static std::vector<Kept> entries;
    return entries;
}

size_t reads = 0;

}  // namespace

ModuleCaptions::Found ModuleCaptions::of(const Value& pictures, Reading reading) {
    if (!pictures.isArray()) return reading(pictures);
    auto& entries = kept();
    const NSUInteger count = pictures.count();
    const auto same = std::find_if(entries.begin(), entries.end(), [&](const Kept& entry) {
        return entry.reading == reading && entry.pictures.isIdenticalTo(pictures) && entry.count == count;
    });
    if (same != entries.end()) {
        // The latest asked stays longest.
        std::rotate(same, same + 1, entries.end());
        return entries.back().found;
    }
    ++reads;
    const Found found = reading(pictures);
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const Kept& entry) { return entry.reading == reading && entry.pictures.isIdenticalTo(pictures); }),
                  entries.end());
    if (entries.size() >= kKept) entries.erase(entries.begin());
    entries.push_back(Kept{pictures, count, reading, found});
    return found;
}

size_t ModuleCaptions::readCount() { return reads; }
