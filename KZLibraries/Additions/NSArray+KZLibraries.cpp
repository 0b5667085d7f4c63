#include "KZLibraries/Additions/NSArray+KZLibraries.h"
#include "KZLibraries/Additions/NSDictionary+KZLibraries.h"

namespace KZLibraries {

std::optional<std::string> jsonString(const Value& collection) {
    // The writer answers the empty text for what it cannot write; no JSON text is ever empty.
    std::string text = collection.JSONString();
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace KZLibraries
