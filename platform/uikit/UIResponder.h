#pragma once

#include <memory>

#include "platform/foundation/Make.h"
#include "platform/foundation/NSObject.h"
#include "platform/uikit/UITouch.h"

class UIEvent;
class UIWindow;

// What takes part in the responder chain: views, windows, the application and controllers.
// Touch methods pass the touches up the chain unless overridden. Every responder is made with make()
// (platform/foundation/Make.h), so it is owned before its initialiser runs and can hand out references
// to itself from there on.
class UIResponder : public NSObject, public std::enable_shared_from_this<UIResponder> {
public:
    ~UIResponder() override = default;

    // The initialiser make<T>() runs; subclasses that override it call their base's first.
    virtual void init() {}

    virtual std::shared_ptr<UIResponder> nextResponder() const { return nullptr; }

    // First responder: the one responder of a window that takes key input. Only a responder that can
    // become it and that sits in a window does; the window's current one is asked to resign first.
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;

    virtual void touchesBegan(const UITouchSet& touches, UIEvent* event);
    virtual void touchesMoved(const UITouchSet& touches, UIEvent* event);
    virtual void touchesEnded(const UITouchSet& touches, UIEvent* event);
    virtual void touchesCancelled(const UITouchSet& touches, UIEvent* event);

    // This object as the class it was made as (unchecked).
    template <class T>
    std::shared_ptr<T> sharedAs() { return std::static_pointer_cast<T>(shared_from_this()); }
    template <class T>
    std::shared_ptr<const T> sharedAs() const { return std::static_pointer_cast<const T>(shared_from_this()); }

protected:
    // The window whose first responder this would be: a view's window; for other responders the
    // application's key window.
    virtual std::shared_ptr<UIWindow> firstResponderWindow() const;
};
