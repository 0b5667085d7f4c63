#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "KZLibraries/KZShowMoreViewDelegate.h"
#include "platform/foundation/Class.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UIView.h"

// A show-more footer class as a scroll view uses it: the class (platform/foundation/Class.h), which
// makes the footers, and the answer of its class operation. As with header classes
// (KZRefreshViewClass), a scroll view stores only the name, so a footer class registers itself by
// name in its own .cpp:
//     [[maybe_unused]] const bool registered =
//         KZShowMoreViewClass::registerClass<KZPullUpShowMoreView>("KZPullUpShowMoreView");
// Main thread only.
class KZShowMoreViewClass {
public:
    // The answer of a footer class's class operation, kept with its class.
    struct ClassOperations {
        CGFloat dragDistance = 0;
    };

    KZShowMoreViewClass(std::shared_ptr<const Class> footerClass, ClassOperations operations)
        : class_(std::move(footerClass)), operations_(operations) {}

    // T: a view adopting KZShowMoreViewDelegate, made with make(), whose class operation is
    // static CGFloat dragDistance(). Answers true.
    template <class T>
    static bool registerClass(std::string name) {
        static_assert(std::is_base_of_v<UIView, T> && std::is_base_of_v<KZShowMoreViewDelegate, T>);
        return Class::registerClass<T>(std::move(name), ClassOperations{T::dragDistance()});
    }
    // nullptr for a name no class is registered under, and for a class registered without the class
    // operation of a footer.
    static std::shared_ptr<const KZShowMoreViewClass> classNamed(const std::string& name);

    const std::string& name() const { return class_->name(); }
    // A new footer, not yet placed.
    std::shared_ptr<UIView> makeView() const { return class_->makeAs<UIView>(); }
    // The footer's height, the bottom inset it keeps, and how near the bottom the next page is asked for.
    CGFloat dragDistance() const { return operations_.dragDistance; }

private:
    std::shared_ptr<const Class> class_;
    ClassOperations operations_;
};
