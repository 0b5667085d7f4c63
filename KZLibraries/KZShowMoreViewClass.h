#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "KZLibraries/KZShowMoreViewDelegate.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UIView.h"

// A show-more footer class as a scroll view keeps it: a name, what makes a footer of it, and its class
// operation. As with header classes (KZRefreshViewClass), a scroll view stores only the name, so
// footer classes are registered here; the kit's KZPullUpShowMoreView is always known. Main thread only.
class KZShowMoreViewClass {
public:
    using Maker = std::function<std::shared_ptr<UIView>()>;

    KZShowMoreViewClass(std::string name, Maker maker, CGFloat dragDistance)
        : name_(std::move(name)), maker_(std::move(maker)), dragDistance_(dragDistance) {}

    // T: a view adopting KZShowMoreViewDelegate, made with make(), whose class operation is
    // static CGFloat dragDistance().
    template <class T>
    static void registerClass(const std::string& name) {
        static_assert(std::is_base_of_v<UIView, T> && std::is_base_of_v<KZShowMoreViewDelegate, T>);
        registerClass(std::make_shared<KZShowMoreViewClass>(
            name, [] { return std::shared_ptr<UIView>(make<T>()); }, T::dragDistance()));
    }
    // A later registration under the same name replaces the earlier one.
    static void registerClass(std::shared_ptr<const KZShowMoreViewClass> showMoreClass);
    // nullptr for a name nobody registered.
    static std::shared_ptr<const KZShowMoreViewClass> classNamed(const std::string& name);
    // Between tests: only the kit's own class is registered.
    static void resetForTesting();
    // The kit's own KZPullUpShowMoreView, always registered.
    static std::shared_ptr<const KZShowMoreViewClass> builtIn();

    const std::string& name() const { return name_; }
    // A new footer, not yet placed.
    std::shared_ptr<UIView> makeView() const { return maker_ ? maker_() : nullptr; }
    // The footer's height, the bottom inset it keeps, and how near the bottom the next page is asked for.
    CGFloat dragDistance() const { return dragDistance_; }

private:
    std::string name_;
    Maker maker_;
    CGFloat dragDistance_ = 0;
};
