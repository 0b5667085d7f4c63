#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "KZLibraries/KZRefreshViewDelegate.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UIView.h"

// A refresh header class as a scroll view keeps it: a name, what makes a header of it, and its class
// operations. A scroll view stores only the name of its header class and makes the header when pull-down
// refresh is switched on, so header classes are registered here by name; the kit's
// KZPullDownRefreshView is always known. Main thread only.
class KZRefreshViewClass {
public:
    using Maker = std::function<std::shared_ptr<UIView>()>;

    KZRefreshViewClass(std::string name, Maker maker, CGFloat dragDistance, CGFloat contentHeight)
        : name_(std::move(name)), maker_(std::move(maker)), dragDistance_(dragDistance), contentHeight_(contentHeight) {}

    // T: a view adopting KZRefreshViewDelegate, made with make(), whose class operations are
    // static CGFloat dragDistance() and static CGFloat contentHeight().
    template <class T>
    static void registerClass(const std::string& name) {
        static_assert(std::is_base_of_v<UIView, T> && std::is_base_of_v<KZRefreshViewDelegate, T>);
        registerClass(std::make_shared<KZRefreshViewClass>(
            name, [] { return std::shared_ptr<UIView>(make<T>()); }, T::dragDistance(), T::contentHeight()));
    }
    // A later registration under the same name replaces the earlier one.
    static void registerClass(std::shared_ptr<const KZRefreshViewClass> refreshClass);
    // nullptr for a name nobody registered.
    static std::shared_ptr<const KZRefreshViewClass> classNamed(const std::string& name);
    // Between tests: only the kit's own class is registered.
    static void resetForTesting();
    // The kit's own KZPullDownRefreshView, always registered.
    static std::shared_ptr<const KZRefreshViewClass> builtIn();

    const std::string& name() const { return name_; }
    // A new header, not yet placed.
    std::shared_ptr<UIView> makeView() const { return maker_ ? maker_() : nullptr; }
    // How far the content must be pulled down before releasing refreshes.
    CGFloat dragDistance() const { return dragDistance_; }
    // The header's height.
    CGFloat contentHeight() const { return contentHeight_; }

private:
    std::string name_;
    Maker maker_;
    CGFloat dragDistance_ = 0;
    CGFloat contentHeight_ = 0;
};
