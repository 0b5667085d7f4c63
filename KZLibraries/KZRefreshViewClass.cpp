/*
 * Looks up a header class by name and pairs it with its stored sizes, or gives nullptr without
 * them.
 */
#include "KZLibraries/KZRefreshViewClass.h"

std::shared_ptr<const KZRefreshViewClass> KZRefreshViewClass::classNamed(const std::string& name) {
    const auto headerClass = NSClassFromString(name);
    const auto* operations = headerClass ? headerClass->classSide<ClassOperations>() : nullptr;
    if (!operations) return nullptr;
    return std::make_shared<KZRefreshViewClass>(headerClass, *operations);
}
