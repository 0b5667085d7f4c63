#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "home/ModuleView_iPhone.h"
#include "platform/foundation/Class.h"
#include "platform/foundation/NSObjCRuntime.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/CGGeometry.h"

// A module view class as a content page's table uses it: the class (platform/foundation/Class.h),
// which makes the views, and its class operations, which size a module before any view exists. The
// table knows a module only by its type code; the code names the class (moduleClassForType), and the
// class is found by that name, so each module view class registers itself in its own .cpp:
//     [[maybe_unused]] const bool registered =
//         ModuleViewClass::registerClass<BannerImageTextModuleView_iPhone>("BannerImageTextModuleView_iPhone");
// Main thread only.
class ModuleViewClass {
public:
    // The answers of a module view class's class operations, kept with its class.
    struct ClassOperations {
        NSUInteger (*moduleRowCountForData)(const Value& moduleInfo) = nullptr;
        double (*moduleHeightForData)(const Value& moduleInfo, NSUInteger rowIndex) = nullptr;
    };

    ModuleViewClass(std::shared_ptr<const Class> viewClass, ClassOperations operations)
        : class_(std::move(viewClass)), operations_(operations) {}

    // T: a ModuleView_iPhone with the static class operations moduleRowCountForData(record) and
    // moduleHeightForData(record, row). Answers true.
    template <class T>
    static bool registerClass(std::string name) {
        static_assert(std::is_base_of_v<ModuleView_iPhone, T>);
        return Class::registerClass<T>(std::move(name), ClassOperations{static_cast<NSUInteger (*)(const Value&)>(&T::moduleRowCountForData),
                                                              static_cast<double (*)(const Value&, NSUInteger)>(&T::moduleHeightForData)});
    }
    // nullptr for a name no class is registered under, and for a class registered without the class
    // operations of a module view.
    static std::shared_ptr<const ModuleViewClass> classNamed(const std::string& name);
    // The class that draws a type code (ModuleView_iPhone::moduleClassForType); ModuleView_iPhone's own
    // when the named class has not joined the program.
    static std::shared_ptr<const ModuleViewClass> classForType(NSInteger moduleType);

    const std::string& name() const { return class_->name(); }
    // A new module view of the class, initialised with the frame.
    std::shared_ptr<ModuleView_iPhone> makeViewWithFrame(CGRect frame) const;
    NSUInteger moduleRowCountForData(const Value& moduleInfo) const;
    double moduleHeightForData(const Value& moduleInfo, NSUInteger rowIndex) const;

private:
    std::shared_ptr<const Class> class_;
    ClassOperations operations_;
};
