#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "KZLibraries/KZRefreshViewDelegate.h"
#include "platform/foundation/Class.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UIView.h"

// A refresh header class as a scroll view uses it: the class (platform/foundation/Class.h), which
// makes the headers, and the answers of its class operations. A scroll view stores only the name of
// its header class and makes the header when pull-down refresh is switched on, so a header class
// registers itself by name in its own .cpp, its class operations going with it:
//     [[maybe_unused]] const bool registered =
//         KZRefreshViewClass::registerClass<KZPullDownRefreshView>("KZPullDownRefreshView");
// Main thread only.
class KZRefreshViewClass {
public:
    // The answers of a header class's class operations, kept with its class.
    struct ClassOperations {
        CGFloat dragDistance = 0;
        CGFloat contentHeight = 0;
    };

    KZRefreshViewClass(std::shared_ptr<const Class> headerClass, ClassOperations operations)
        : class_(std::move(headerClass)), operations_(operations) {}

    // T: a view adopting KZRefreshViewDelegate, made with make(), whose class operations are
    // static CGFloat dragDistance() and static CGFloat contentHeight(). Answers true.
    template <class T>
    static bool registerClass(std::string name) {
        static_assert(std::is_base_of_v<UIView, T> && std::is_base_of_v<KZRefreshViewDelegate, T>);
        return Class::registerClass<T>(std::move(name), ClassOperations{T::dragDistance(), T::contentHeight()});
    }
    // nullptr for a name no class is registered under, and for a class registered without the class
    // operations of a header.
    static std::shared_ptr<const KZRefreshViewClass> classNamed(const std::string& name);

    const std::string& name() const { return class_->name(); }
    // A new header, not yet placed.
    std::shared_ptr<UIView> makeView() const { return class_->makeAs<UIView>(); }
    // How far the content must be pulled down before releasing refreshes.
    CGFloat dragDistance() const { return operations_.dragDistance; }
    // The header's height.
    CGFloat contentHeight() const { return operations_.contentHeight; }

private:
    std::shared_ptr<const Class> class_;
    ClassOperations operations_;
};
