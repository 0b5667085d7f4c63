#pragma once

#include <map>
#include <memory>
#include <string>
#include <variant>

#include "platform/foundation/Value.h"

// Values and objects kept with an object under string keys, as the phone's associated objects: how
// extensions of platform classes add state to a view, and how code tags an animation with its own
// records. One key holds one thing: setting a value under a key drops an object kept under it, and
// the other way round. Objects are retained.
class AssociatedObjects {
public:
    // A nil value removes the key.
    void setAssociatedValue(const std::string& key, Value value);
    // nil when the key holds nothing or holds an object.
    Value associatedValue(const std::string& key) const;

    // A null object removes the key.
    void setAssociatedObject(const std::string& key, std::shared_ptr<void> object);
    // nullptr when the key holds nothing or holds a value.
    std::shared_ptr<void> associatedObject(const std::string& key) const;
    // The object as the type it was stored as (unchecked, as the phone's casts are).
    template <class T>
    std::shared_ptr<T> associatedObject(const std::string& key) const {
        return std::static_pointer_cast<T>(associatedObject(key));
    }

protected:
    ~AssociatedObjects() = default;

private:
    std::map<std::string, std::variant<Value, std::shared_ptr<void>>, std::less<>> associations_;
};
