#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

// The classes of one kind of view that scroll views know by name (refresh headers, show-more
// footers). Class: a record with name(), and a static builtIn() giving the kit's own class, which is
// always registered. A later registration under the same name replaces the earlier one.
template <class Class>
class KZViewClassRegistry {
public:
    static void add(std::shared_ptr<const Class> viewClass) {
        if (!viewClass) return;
        auto& shared = state();
        std::lock_guard lock(shared.mutex);
        shared.classes[viewClass->name()] = std::move(viewClass);
    }

    // Between tests: the kit's own class alone.
    static void reset() {
        const std::string builtInName = Class::builtIn()->name();
        auto& shared = state();
        std::lock_guard lock(shared.mutex);
        std::erase_if(shared.classes, [&](const auto& entry) { return entry.first != builtInName; });
    }

    // nullptr for a name nobody registered.
    static std::shared_ptr<const Class> named(const std::string& name) {
        auto& shared = state();
        std::lock_guard lock(shared.mutex);
        const auto it = shared.classes.find(name);
        return it == shared.classes.end() ? nullptr : it->second;
    }

private:
    struct State {
        std::mutex mutex;
        std::map<std::string, std::shared_ptr<const Class>, std::less<>> classes;
    };

    static State& state() {
        // Never destroyed, like the classes it holds.
        static State* shared = [] {
            auto* made = new State;
            auto builtIn = Class::builtIn();
            made->classes.emplace(builtIn->name(), std::move(builtIn));
            return made;
        }();
        return *shared;
    }
};
