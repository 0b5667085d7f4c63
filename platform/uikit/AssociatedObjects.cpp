/*
 * Keeps either a value or a retained object under each key of a single map, so storing one kind
 * replaces the other, and a getter asking for the wrong kind gets nil or nullptr.
 */
#include "platform/uikit/AssociatedObjects.h"

void AssociatedObjects::setAssociatedValue(const std::string& key, Value value) {
    if (value.isNil()) {
        associations_.erase(key);
    } else {
        associations_[key] = std::move(value);
    }
}

Value AssociatedObjects::associatedValue(const std::string& key) const {
    const auto it = associations_.find(key);
    if (it == associations_.end()) return {};
    // Yields a null pointer when the key holds an object, where std::get would throw.
    const Value* value = std::get_if<Value>(&it->second);
    return value ? *value : Value();
}

void AssociatedObjects::setAssociatedObject(const std::string& key, std::shared_ptr<void> object) {
    if (!object) {
        associations_.erase(key);
    } else {
        associations_[key] = std::move(object);
    }
}

std::shared_ptr<void> AssociatedObjects::associatedObject(const std::string& key) const {
    const auto it = associations_.find(key);
    if (it == associations_.end()) return nullptr;
    const auto* object = std::get_if<std::shared_ptr<void>>(&it->second);
    return object ? *object : nullptr;
}
