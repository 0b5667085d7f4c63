/*
 * Looks up a registered class by name and pairs it with its class operations, or gives nullptr
 * when either is absent.
 */
#include "KZLibraries/KZShowMoreViewClass.h"

std::shared_ptr<const KZShowMoreViewClass> KZShowMoreViewClass::classNamed(const std::string& name) {
    const auto footerClass = NSClassFromString(name);
    const auto* operations = footerClass ? footerClass->classSide<ClassOperations>() : nullptr;
    if (!operations) return nullptr;
    return std::make_shared<KZShowMoreViewClass>(footerClass, *operations);
}
