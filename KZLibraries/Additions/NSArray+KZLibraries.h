#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Value.h"

namespace KZLibraries {

// The compact JSON text of an array or dictionary; nothing when it holds anything JSON cannot carry
// (data, a date, a number that is not finite) or is neither. The same helper serves dictionaries
// (NSDictionary+KZLibraries.h).
std::optional<std::string> jsonString(const Value& collection);

}  // namespace KZLibraries
