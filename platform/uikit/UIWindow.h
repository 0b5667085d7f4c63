#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/UIView.h"

class UIEvent;
class UIViewController;

using UIWindowLevel = CGFloat;
inline constexpr UIWindowLevel UIWindowLevelNormal = 0;
inline constexpr UIWindowLevel UIWindowLevelStatusBar = 1000;
inline constexpr UIWindowLevel UIWindowLevelAlert = 2000;

extern const std::string UIWindowDidBecomeKeyNotification;
extern const std::string UIWindowDidResignKeyNotification;
// Posted by a window (the object) whenever its first responder changes: how the keyboard stand-in
// learns that a text field took or gave up the keyboard.
extern const std::string UIWindowFirstResponderDidChangeNotification;

// The root of a view tree on the screen. A window starts hidden, as on the phone; once shown or made
// key it is among the application's windows. It keeps its first responder (not owned) and holds its
// root view controller.
//
// The update pass: a change of layout or display in a window asks for one pass on the main queue,
// which lays the window out (again while a layout marks more views, a few rounds at most) and clears
// the display marks.
class UIWindow : public UIView {
public:
    // The main screen's bounds.
    void init() override;
    void initWithFrame(CGRect frame) override;

    // How a window shows a controller: the controller code installs it once; it puts the controller's
    // view into the window (and takes the previous one's out).
    using RootViewControllerInstaller = std::function<void(UIWindow& window, const std::shared_ptr<UIViewController>& previous,
                                                           const std::shared_ptr<UIViewController>& controller)>;
    static void setRootViewControllerInstaller(RootViewControllerInstaller installer);
    const std::shared_ptr<UIViewController>& rootViewController() const { return rootViewController_; }
    void setRootViewController(std::shared_ptr<UIViewController> controller);

    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    virtual void becomeKeyWindow();   // tells the world: UIWindowDidBecomeKeyNotification
    virtual void resignKeyWindow();   // UIWindowDidResignKeyNotification
    UIWindowLevel windowLevel() const { return windowLevel_; }
    void setWindowLevel(UIWindowLevel level) { windowLevel_ = level; }
    void setHidden(bool hidden) override;

    std::shared_ptr<UIResponder> firstResponder() const { return firstResponder_.lock(); }

    // Hands the window's touches of the event to their views, by phase and view, in order.
    virtual void sendEvent(UIEvent& event);

    // The application.
    std::shared_ptr<UIResponder> nextResponder() const override;

    // Runs the update pass of this window now, if one is due.
    void updateIfNeeded();

private:
    friend class UIResponder;
    friend class UIView;

    void setFirstResponder(const std::shared_ptr<UIResponder>& responder);
    // The first responder goes when it, or a view holding it, leaves the window.
    void resignFirstResponderWithin(const UIView& view);
    static void scheduleUpdatePass(const std::shared_ptr<UIWindow>& window);
    void registerWithApplication();

    std::shared_ptr<UIViewController> rootViewController_;
    UIWindowLevel windowLevel_ = UIWindowLevelNormal;
    std::weak_ptr<UIResponder> firstResponder_;
    bool announcesFirstResponder_ = true;
};
