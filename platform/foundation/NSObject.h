#pragma once

#include <string>
#include <string_view>

// The root of the objects the program can make and recognise by class name: responders (views,
// controllers, the application), service objects and data-access objects. It adds no state; it lets
// code that cannot name a class in C++ (a screen of a later feature, found on a navigation stack)
// ask an object what it is, as the phone's runtime does. Classes are registered by name with Class
// (platform/foundation/Class.h).
class NSObject {
public:
    virtual ~NSObject() = default;

    // The name the object's class is registered under, else the C++ name of its class without its
    // namespaces.
    std::string className() const;
    // Whether the object's class is the named one or derives from it. A name matches a class when it
    // is the class's C++ name or the name a class is registered under (a test's stand-in registered
    // under a real screen's name counts as that screen).
    bool isKindOfClass(std::string_view name) const;
    // Whether the object's class itself is the named one.
    bool isMemberOfClass(std::string_view name) const;
};
