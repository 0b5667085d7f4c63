/*
 * Turns a module's type code into a registered view class by way of its name, then makes views or
 * sizes rows through the function pointers stored with that class. Registering ModuleView_iPhone
 * here gives classForType its fallback.
 */
#include "home/ModuleViewClass.h"

namespace {

// The class of modules this app does not know: no rows.
[[maybe_unused]] const bool registered = ModuleViewClass::registerClass<ModuleView_iPhone>("ModuleView_iPhone");

}  // namespace

std::shared_ptr<const ModuleViewClass> ModuleViewClass::classNamed(const std::string& name) {
    const auto viewClass = NSClassFromString(name);
    const auto* operations = viewClass ? viewClass->classSide<ClassOperations>() : nullptr;
    // Both pointers are checked here because the sizing methods below call them unchecked.
    if (!operations || !operations->moduleRowCountForData || !operations->moduleHeightForData) return nullptr;
    return std::make_shared<ModuleViewClass>(viewClass, *operations);
}

std::shared_ptr<const ModuleViewClass> ModuleViewClass::classForType(NSInteger moduleType) {
    // A type whose named class is absent or lacks the operations is handled as a plain
    // ModuleView_iPhone.
    if (auto named = classNamed(ModuleView_iPhone::moduleClassForType(moduleType))) return named;
    return classNamed("ModuleView_iPhone");
}

std::shared_ptr<ModuleView_iPhone> ModuleViewClass::makeViewWithFrame(CGRect frame) const {
    auto view = class_->allocAs<ModuleView_iPhone>();
    if (view) view->initWithFrame(frame);
    return view;
}

NSUInteger ModuleViewClass::moduleRowCountForData(const Value& moduleInfo) const {
    return operations_.moduleRowCountForData(moduleInfo);
}

double ModuleViewClass::moduleHeightForData(const Value& moduleInfo, NSUInteger rowIndex) const {
    return operations_.moduleHeightForData(moduleInfo, rowIndex);
}
