#include "platform/foundation/Class.h"

#include <cxxabi.h>

#include <cstdlib>
#include <mutex>
#include <optional>

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<const Class>, std::less<>> classes;
    // The program's own registrations, kept at the first reset.
    std::optional<std::map<std::string, std::shared_ptr<const Class>, std::less<>>> loaded;
    std::map<std::type_index, std::string> typeNames;
};

Registry& registry() {
    // Never destroyed: classes register while the program loads, before anything else could make it,
    // and are looked up until it ends.
    static Registry* shared = new Registry;
    return *shared;
}

// The C++ bases of a class, as the Itanium C++ ABI records them with the class's type information.
template <class Visit>
bool anyInHierarchy(const std::type_info& type, const Visit& visit) {
    if (visit(type)) return true;
    if (const auto* single = dynamic_cast<const abi::__si_class_type_info*>(&type))
        return anyInHierarchy(*single->__base_type, visit);
    if (const auto* multiple = dynamic_cast<const abi::__vmi_class_type_info*>(&type)) {
        for (unsigned int i = 0; i < multiple->__base_count; ++i) {
            if (anyInHierarchy(*multiple->__base_info[i].__base_type, visit)) return true;
        }
    }
    return false;
}

}  // namespace

void Class::add(std::shared_ptr<const Class> registered) {
    if (!registered) return;
    auto& shared = registry();
    std::lock_guard lock(shared.mutex);
    shared.classes[registered->name()] = std::move(registered);
}

std::shared_ptr<const Class> Class::classNamed(std::string_view name) {
    auto& shared = registry();
    std::lock_guard lock(shared.mutex);
    const auto it = shared.classes.find(name);
    return it == shared.classes.end() ? nullptr : it->second;
}

void Class::resetForTesting() {
    auto& shared = registry();
    std::lock_guard lock(shared.mutex);
    if (shared.loaded)
        shared.classes = *shared.loaded;
    else
        shared.loaded = shared.classes;
}

std::string Class::nameOfType(const std::type_info& type) {
    auto& shared = registry();
    {
        std::lock_guard lock(shared.mutex);
        if (const auto it = shared.typeNames.find(type); it != shared.typeNames.end()) return it->second;
    }
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    // Class names have no namespaces: a class of a test's anonymous namespace is called as it is written.
    const size_t arguments = name.find('<');
    const size_t qualifier = name.rfind("::", arguments);
    if (qualifier != std::string::npos) name.erase(0, qualifier + 2);
    std::lock_guard lock(shared.mutex);
    shared.typeNames.emplace(type, name);
    return name;
}

bool Class::isKindOfType(const std::type_info& type, std::string_view name) {
    const auto named = classNamed(name);
    return anyInHierarchy(type, [&](const std::type_info& candidate) {
        return (named && named->type() == candidate) || nameOfType(candidate) == name;
    });
}

std::string Class::registeredNameOfType(const std::type_info& type) {
    std::string name = nameOfType(type);
    auto& shared = registry();
    std::lock_guard lock(shared.mutex);
    // Registered under its own name too, the class keeps that name.
    if (const auto it = shared.classes.find(name); it != shared.classes.end() && it->second->type() == type) return name;
    for (const auto& [registeredName, registered] : shared.classes) {
        if (registered->type() == type) return registeredName;
    }
    return name;
}
