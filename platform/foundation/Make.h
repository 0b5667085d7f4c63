#pragma once

#include <memory>
#include <type_traits>
#include <utility>

// The platform's one way of making an object whose class has initialisers (views, controllers, the
// application): alloc, then init, as on the phone. The object is owned before its initialiser runs,
// so the initialiser may add subviews, observe notifications and hand out weak_from_this(). The
// default constructor is trivial; all the work is in the initialiser.
//
// An initialiser named by address dispatches like any call through a member pointer: a virtual one
// reaches the most derived override.

// alloc + init().
template <class T>
std::shared_ptr<T> make() {
    auto obj = std::make_shared<T>();
    obj->init();
    return obj;
}

// alloc + the named initialiser: make<UILabel>(&UILabel::initWithFrame, frame).
template <class T, class C, class... P, class... A>
std::shared_ptr<T> make(void (C::*initialiser)(P...), A&&... args) {
    static_assert(std::is_base_of_v<C, T>, "the initialiser belongs to another class");
    auto obj = std::make_shared<T>();
    (static_cast<C&>(*obj).*initialiser)(std::forward<A>(args)...);
    return obj;
}
