/*
 * Answers an object's questions about its class from its runtime type and the Class registry;
 * isMemberOfClass wants the exact type, matched through the registered class or through
 * nameOfType.
 */
#include "platform/foundation/NSObject.h"

#include <typeinfo>

#include "platform/foundation/Class.h"

std::string NSObject::className() const { return Class::registeredNameOfType(typeid(*this)); }

bool NSObject::isKindOfClass(std::string_view name) const { return Class::isKindOfType(typeid(*this), name); }

bool NSObject::isMemberOfClass(std::string_view name) const {
    const auto named = Class::classNamed(name);
    const std::type_info& type = typeid(*this);
    return (named && named->type() == type) || Class::nameOfType(type) == name;
}
