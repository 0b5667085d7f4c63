#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include "platform/foundation/Make.h"
#include "platform/foundation/NSObject.h"

// A class of the program as the phone's runtime keeps it: a name, what makes a new object of it, and
// whatever class-side records (the answers of its class operations) users of the class attach.
//
// Each class that others reach by name registers itself where it is defined, at namespace scope in
// its own .cpp:
//     [[maybe_unused]] const bool registered = Class::registerClass<PopoverView>("PopoverView");
// NSClassFromString then finds it, and the code that opens a screen of another feature, or calls a
// service it cannot include, needs nothing of that class but its name.
//
// The registrations made while the program loads are the program's. A later registration under a
// name replaces the class known by it (how a test puts a recording stand-in in place of a real
// screen); resetForTesting puts the program's own classes back.
class Class {
public:
    using Maker = std::function<std::shared_ptr<NSObject>()>;

    Class(std::string name, const std::type_info& type, Maker maker, Maker allocator = nullptr)
        : name_(std::move(name)), type_(type), maker_(std::move(maker)), allocator_(std::move(allocator)) {}

    // T derives from NSObject; its objects are made with its initialiser init() when it has one
    // (platform/foundation/Make.h), else simply constructed. Each side is a class-side record that
    // users of the class read back with classSide<Side>(). Answers true, for the idiom above.
    template <class T, class... Sides>
    static bool registerClass(std::string name, Sides... sides) {
        static_assert(std::is_base_of_v<NSObject, T>, "only NSObjects are made by name");
        auto made = std::make_shared<Class>(std::move(name), typeid(T), [] { return makeObject<T>(); },
                                            [] { return std::static_pointer_cast<NSObject>(std::make_shared<T>()); });
        (made->sides_.emplace(std::type_index(typeid(Sides)), std::make_shared<const Sides>(std::move(sides))), ...);
        add(std::move(made));
        return true;
    }

    // The class registered under the name; nullptr for a name nobody registered.
    static std::shared_ptr<const Class> classNamed(std::string_view name);
    // Back to the program's own registrations (taken as those made before the first reset).
    static void resetForTesting();

    // The C++ name of a type without its namespaces ("UITableViewCellContentView").
    static std::string nameOfType(const std::type_info& type);
    // Whether the type is the named class or derives from it (see NSObject::isKindOfClass).
    static bool isKindOfType(const std::type_info& type, std::string_view name);
    // The name the type is registered under, else its C++ name.
    static std::string registeredNameOfType(const std::type_info& type);

    const std::string& name() const { return name_; }
    const std::type_info& type() const { return type_; }
    // A new object of the class, initialised, each time.
    std::shared_ptr<NSObject> make() const { return maker_ ? maker_() : nullptr; }
    // A new object of the class as a T; nullptr when objects of the class are not T.
    template <class T>
    std::shared_ptr<T> makeAs() const {
        return std::dynamic_pointer_cast<T>(make());
    }
    // A new object of the class that no initialiser has run on yet, as a T (nullptr when objects of
    // the class are not T): the caller runs the initialiser it names, as alloc followed by
    // initWithFrame: does on the phone. An object left uninitialised is a fault of the caller.
    template <class T>
    std::shared_ptr<T> allocAs() const {
        return allocator_ ? std::dynamic_pointer_cast<T>(allocator_()) : nullptr;
    }
    // Whether the class is the named one or derives from it.
    bool isSubclassOfClass(std::string_view name) const { return isKindOfType(type_, name); }

    // The class-side record of that kind attached at registration; nullptr without one.
    template <class Side>
    const Side* classSide() const {
        const auto it = sides_.find(std::type_index(typeid(Side)));
        return it == sides_.end() ? nullptr : static_cast<const Side*>(it->second.get());
    }

private:
    template <class T>
    static std::shared_ptr<NSObject> makeObject() {
        if constexpr (requires(T& object) { object.init(); })
            return ::make<T>();
        else
            return std::make_shared<T>();
    }

    static void add(std::shared_ptr<const Class> registered);

    std::string name_;
    const std::type_info& type_;
    Maker maker_;
    Maker allocator_;
    std::map<std::type_index, std::shared_ptr<const void>> sides_;
};

// The class registered under the name, as the phone's function of that name; nullptr for a name
// nobody registered.
inline std::shared_ptr<const Class> NSClassFromString(std::string_view name) { return Class::classNamed(name); }
